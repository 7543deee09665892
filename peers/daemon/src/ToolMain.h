#pragma once

#include <QStringList>

// The `vorlix` command line: the daemon itself and the tool's commands.
namespace ToolMain {

// `arguments` without the program name; returns the exit status.
int run(const QStringList &arguments);

QString versionText();
QString statusText();

} // namespace ToolMain
