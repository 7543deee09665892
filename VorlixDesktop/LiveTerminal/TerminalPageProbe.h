#pragma once

#include "TerminalPageCall.h"

#include <QCoroTask>

#include <QVariant>

// Evaluates one call of the terminal page and answers its value (an invalid
// value on any failure). The terminal view provides it; the attach flow
// measures the page's terminal size through it.
class TerminalPageProbe {
public:
    virtual ~TerminalPageProbe() = default;
    virtual QCoro::Task<QVariant> evaluate(const TerminalPageCall &call) = 0;
};
