/*
 * Defines the live terminal's logging category, which by default drops debug messages.
 */
#include "RealTerminalLog.h"

Q_LOGGING_CATEGORY(lcRealTerminal, "com.quindarvel.vorlix.RealTerminal", QtInfoMsg)
