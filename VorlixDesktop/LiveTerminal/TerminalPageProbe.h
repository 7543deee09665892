#pragma once

#include <QCoroTask>

#include <QString>
#include <QVariant>

// Evaluates a script in the terminal page and answers its result (an
// invalid value on any failure). The terminal view provides it; the attach
// flow measures the page's terminal size through it.
class TerminalPageProbe {
public:
    virtual ~TerminalPageProbe() = default;
    virtual QCoro::Task<QVariant> evaluate(const QString &script) = 0;
};
