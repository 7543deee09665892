#pragma once

#include <QString>

#include <functional>
#include <optional>

// Puts the backed-up daemon binary (and its signature) back over a candidate
// that was rejected. The target is replaced in one rename, so it never stands
// empty: when the backup cannot be moved back, the installed binary and the
// backup both stay where they are.
namespace PreviousDaemonRestore {

using Rename = std::function<bool(const QString &from, const QString &to)>;
bool renameFile(const QString &from, const QString &to);

// True when the backup is back at `installed`. Without a backup nothing is
// touched; otherwise `staged` (the restart script) is removed either way.
bool restore(const std::optional<QString> &backup, const QString &installed, const std::optional<QString> &staged,
             const Rename &rename = renameFile);

} // namespace PreviousDaemonRestore
