#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <variant>

// Pure rules of daemon provisioning: what to do with the installed and the
// embedded daemon, the failures a pass can end in, the rollback pin and the
// comparison of the two builds.
namespace DaemonProvision {

enum class Failure {
    embeddedMissing,
    embeddedUntrusted,
    replacementFailed,
    sidecarSyncFailed,
    replacementRolledBack,
    liveReplaceRefused,
    testHostRefused,
    redirectedHomeRefused,
};

QString rawValue(Failure failure);
std::optional<Failure> failureFromRawValue(const QString &raw);
// The reason sentence in English (for the provisioning log), and the key of
// the same sentence in the string tables (for the user).
QString failureReason(Failure failure);
QString failureReasonKey(Failure failure);
QString presentationTitleKey(Failure failure);
bool shouldPresentToUser(Failure failure);

struct Action {
    enum class Kind { replaceWithEmbedded, fail, keepInstalled, installEmbedded };
    Kind kind = Kind::keepInstalled;
    bool migratesUntrustedIdentity = false;  // replaceWithEmbedded only
    Failure failure = Failure::embeddedMissing;  // fail only

    static Action replaceWithEmbedded(bool migratesUntrustedIdentity) { return {Kind::replaceWithEmbedded, migratesUntrustedIdentity, {}}; }
    static Action fail(Failure failure) { return {Kind::fail, false, failure}; }
    static Action keepInstalled() { return {Kind::keepInstalled, false, {}}; }
    static Action installEmbedded() { return {Kind::installEmbedded, false, {}}; }

    bool operator==(const Action &other) const;
};

Action action(bool installedExists, bool embeddedExists, bool installedIsTrusted, bool embeddedIsTrusted,
              bool binariesDiffer, bool embeddedBuildIsOlder, bool rollbackPinActive);

// Rollback pin: "daemon/rollback-pin.sha256" under the home folder.
inline constexpr const char *rollbackPinRelativePath = "daemon/rollback-pin.sha256";
std::optional<QString> activeRollbackPinDigest(const QString &vorlixHome, const QString &installedPath);
// Removes the pin; false with `error` filled when an existing pin could not be removed.
bool clearRollbackPin(const QString &vorlixHome, QString *error = nullptr);

// Build comparison. `RunVersion` maps an executable to its "--version" output.
using RunVersion = std::function<std::optional<QString>(const QString &path)>;
std::optional<QString> runVersionCommand(const QString &path);
std::optional<int64_t> buildCommits(const QString &path, const RunVersion &runVersion = runVersionCommand);
std::optional<QString> buildSha(const QString &path, const RunVersion &runVersion = runVersionCommand);
std::optional<QDateTime> buildTimestamp(const QString &path, const RunVersion &runVersion = runVersionCommand);
bool binaryExecutes(const QString &path, const RunVersion &runVersion = runVersionCommand);
bool daemonNeedsRefresh(const QString &installedPath, const QString &embeddedPath);
bool embeddedBuildIsOlder(const QString &installedPath, const QString &embeddedPath,
                          const RunVersion &runVersion = runVersionCommand);

struct ProcessRun {
    int32_t status = -1;
    QString output;
};
ProcessRun runBinaryCommand(const QString &path, const QStringList &arguments);

std::optional<int64_t> fileSize(const QString &path);
std::optional<QString> sha256Hex(const QString &path);
std::optional<QString> shortDigestHex(const QString &path);
QString untrustedReplacementNotice(const QString &installedPath, const std::optional<QString> &installedDigest,
                                   const QString &embeddedPath, const std::optional<QString> &embeddedDigest);

} // namespace DaemonProvision
