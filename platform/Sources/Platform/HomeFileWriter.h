#pragma once

#include "AtomicFileWriter.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/types.h>

// The one way the app changes a file of the user's own (an agent's settings,
// the tmux configuration, the port allowlist, an edit the uninstall puts
// back): written whole and atomically (AtomicFileWriter), through any link at
// the path, so a dotfiles repository's link stays a link and its target gets
// the new contents; the target keeps its permission bits and owner, and no
// write gives anyone more access than the file had. Only a regular file is
// replaced. A new file gets the mode asked for less the process's umask;
// missing folders are made 0700, but never where a link points: a link into
// a folder that is not there is refused. Blocking: call it where the caller's file
// work runs.
namespace HomeFileWriter {

// The file a path leads to: the end of its chain of links (which may not
// exist yet), or the path itself; none when the chain does not end.
std::optional<QString> resolvedTarget(const QString &path);

// Replaces what `path` leads to by `contents`. An existing file keeps its
// mode, narrowed to `modeLimit`; a new one gets `newFileMode` less the umask,
// narrowed the same way.
AtomicFileWriter::Result write(const QString &path, const QByteArray &contents, mode_t newFileMode = 0644,
                               mode_t modeLimit = 07777);

// The process's file-creation mask.
mode_t currentUmask();

} // namespace HomeFileWriter
