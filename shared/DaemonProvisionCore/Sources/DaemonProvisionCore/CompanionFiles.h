#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <sys/types.h>

// Installing the daemon executable and keeping its companion files (the
// shipped tmux and the daemon's sidecars) in line with the app's copies.
// Nothing is written in place: every file goes to a uniquely named temporary
// file beside its target and is then moved or swapped in. Every operation
// throws FileOperationError on a file-system failure.
namespace DaemonProvision {

inline const QStringList daemonSidecarNames{QStringLiteral("vorlix-sweep-worker.mjs"),
                                            QStringLiteral("vorlix-worktree-gc-worker.mjs"),
                                            QStringLiteral("jq-bundled")};
// "tmux-bundled" followed by the sidecars.
QStringList companionNames();

enum class FreshInstallOutcome { installed, keptExisting };

struct CompanionSnapshot {
    QString directory;
    QSet<QString> existingNames;
};

inline constexpr mode_t executableMode = 0755;

// Copies the embedded executable beside `installedPath` and moves it there
// without ever overwriting: when another writer got there first, keptExisting.
FreshInstallOutcome installFreshBinary(const QString &embeddedPath, const QString &installedPath);
// Brings one installed file in line with the app's copy; true when it changed.
bool syncBundledTmux(const QString &embeddedPath, const QString &installedPath, mode_t mode = executableMode);
// Syncs every sidecar from `embeddedResourceDir`; true when any changed.
bool syncBundledDaemonSidecars(const std::optional<QString> &embeddedResourceDir, const QString &installedBinDir);
CompanionSnapshot snapshotDaemonCompanions(const QString &installedBinDir);
void restoreDaemonCompanions(const CompanionSnapshot &snapshot, const QString &installedBinDir);
// Removes the snapshot folder; failures are ignored.
void discardDaemonCompanionSnapshot(const CompanionSnapshot &snapshot);
bool isSymbolicLink(const QString &path);

// Helpers shared with the provisioning pass.
bool existsNoFollow(const QString &path);
bool sameContents(const QString &a, const QString &b);
void copyFile(const QString &from, const QString &to);  // `to` must not exist
void setMode(const QString &path, mode_t mode);
void removeFile(const QString &path);  // a missing file is not an error
void renameOver(const QString &from, const QString &to);

} // namespace DaemonProvision
