#pragma once

#include <QString>

// The daemon's log: one "vorlix daemon: " line on standard error per event.
namespace DaemonLog {

void line(const QString &text);

} // namespace DaemonLog
