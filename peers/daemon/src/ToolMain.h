#pragma once

#include <QStringList>

// The `vorlix` command lines the front executable does not answer itself
// (`daemon status` and `--version`): the daemon and the tool's other commands.
namespace ToolMain {

// `arguments` without the program name; returns the exit status.
int run(const QStringList &arguments);

} // namespace ToolMain
