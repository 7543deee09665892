#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// Finds command-line tools without ever starting a login shell: first in the
// folders where package managers and version managers put executables, then
// through /usr/bin/which with an augmented PATH and a hard time limit (or the
// same search made in-process, for callers that look often).
namespace SafePathProbe {

const QSet<QString> &forbiddenLoginShellFlags();

QStringList candidateDirectories(const QString &home);
bool existsInCandidateDirs(const QString &tool, const QString &home);
bool isOnPath(const QString &tool, const QString &home);
QString augmentedPATH(const QString &home, const std::optional<QString> &basePath);
std::optional<QString> executablePathWithoutProcess(const QString &tool, const QString &home,
                                                    const std::optional<QString> &pathValue);
bool onPathViaWhich(const QString &tool, const QString &home, double timeoutSeconds);
// What onPathViaWhich answers, found without a child process: an executable
// regular file of that name in a folder of the augmented PATH built from
// `pathValue` (empty entries skipped). A poll that looks every few seconds
// uses this one.
bool onAugmentedPath(const QString &tool, const QString &home, const std::optional<QString> &pathValue);

// Whether the current user may execute the file at `path`.
bool isExecutable(const QString &path);

} // namespace SafePathProbe
