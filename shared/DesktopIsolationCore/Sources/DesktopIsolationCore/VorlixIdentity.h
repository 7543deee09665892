#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// Which Vorlix home folder this process uses: the one its environment names,
// unless a live daemon has published another one.
namespace VorlixIdentity {

// The daemon's published identity ("~/.vorlix-daemon-identity.json").
struct Record {
    QString home;
    std::optional<QString> installId;
    std::optional<int64_t> pid;
    std::optional<double> startedAtMs;
    bool operator==(const Record &) const = default;
};

// The user's home directory as the platform reports it ($HOME at first use).
QString userHome();
// Where the daemon publishes its identity.
QString recordPath();

// VORLIX_HOME if present, else MOSSY_LANTERN_HOME if present, else ~/.vorlix
// (a present but empty variable yields the empty string).
QString envDerivedHome();
// The first of VORLIX_HOME, MOSSY_LANTERN_HOME that is present and non-empty.
std::optional<QString> explicitEnvHome();
// True when VORLIX_TEST_HOST is present in the environment.
bool isRunningInTestHost();
// True in a test host or when VORLIX_DESKTOP_ISOLATED is exactly "1".
bool shouldUseTestEnvironmentIsolation();

// None unless "home" is an absolute folder other than the root.
std::optional<Record> parseRecord(const QByteArray &json);
std::optional<Record> readRecord();

// The home folder to use, re-resolved on every call.
QString resolveHome();

// "~" expanded, "." and ".." resolved lexically, trailing "/" dropped.
QString standardizedPath(const QString &path);

bool provisioningTargetIsRedirected(const QString &home);
bool provisioningPermitted(const QString &home, const QString &realHome);

} // namespace VorlixIdentity
