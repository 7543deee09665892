#pragma once

#include <QByteArray>
#include <QString>

// The tmux configuration the setup writes to ~/.config/tmux/tmux.conf and its
// status-line script, as UTF-8 without a final line feed. Without plugins
// (the plugin manager could not be installed) the configuration leaves out the
// plugin section and the plugin manager's start line, so nothing points at a
// missing manager.
namespace TmuxConfigText {

// `repository`: the toolchain's public repository (named in the header and
// in the help window's hint).
QByteArray configuration(const QString &repository, bool withPlugins);
QByteArray statusScript();

} // namespace TmuxConfigText
