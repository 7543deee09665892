#pragma once

#include <QLoggingCategory>

// The live terminal's log ("RealTerminal"). Never logs terminal bytes or typed text.
Q_DECLARE_LOGGING_CATEGORY(lcRealTerminal)
