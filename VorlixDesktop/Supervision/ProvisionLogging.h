#pragma once

#include <QLoggingCategory>

// The system log category of daemon provisioning.
Q_DECLARE_LOGGING_CATEGORY(lcDaemonProvision)
