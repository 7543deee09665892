/*
 * Decides which Vorlix home folder this process works with. resolveHome() starts from the
 * environment's answer and gives way to the home that a live daemon has published, unless test
 * isolation is on; the published record passes through readRecord() and parseRecord(), which turn
 * down anything incomplete. The provisioning checks compare folders through standardizedPath(), so
 * two spellings of one path count as equal. Environment and record are read afresh at each call,
 * while the user's home is fixed at first use and the last warned pair of homes is shared between
 * threads.
 */
#include "VorlixIdentity.h"
#include "StandardError.h"

#include <Platform/OutsideFileReader.h>
#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <limits>
#include <mutex>
#include <unistd.h>

namespace {

std::mutex g_warnMutex;
// The environment's home and the daemon's, joined into one key: a lasting disagreement is warned
// about once, a different one again. Guarded by g_warnMutex.
std::optional<QString> g_lastWarnedDisagreement;

std::optional<QString> presentEnv(const char *name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name);
}

bool isolatedFlagSet()
{
    return qEnvironmentVariableIsSet("VORLIX_DESKTOP_ISOLATED")
        && qgetenv("VORLIX_DESKTOP_ISOLATED") == QByteArrayLiteral("1");
}

// A signal-0 probe: the process exists, ours or (EPERM) another user's.
bool daemonIsAlive(int64_t pid)
{
    // The record's number is wider than a 32-bit pid_t: cut down unchecked, 4294967297 would
    // become 1 and make an unrelated process pass for the daemon.
    if (pid < std::numeric_limits<int32_t>::min() || pid > std::numeric_limits<int32_t>::max())
        return false;
    // kill() takes 0 and negative ids as process groups or a broadcast, so probing them says
    // nothing about one daemon.
    if (pid <= 0)
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

} // namespace

namespace VorlixIdentity {

QString userHome()
{
    // Taken once: the launch-time seal points HOME at the isolated account home
    // for this process's children, which must not move the app's own home.
    static const QString home = QDir::homePath();
    return home;
}

QString recordPath()
{
    return userHome() + QStringLiteral("/.vorlix-daemon-identity.json");
}

QString envDerivedHome()
{
    if (auto v = presentEnv("VORLIX_HOME"))
        return *v;
    if (auto v = presentEnv("MOSSY_LANTERN_HOME"))
        return *v;
    return userHome() + QStringLiteral("/.vorlix");
}

std::optional<QString> explicitEnvHome()
{
    for (const char *name : {"VORLIX_HOME", "MOSSY_LANTERN_HOME"}) {
        // An empty VORLIX_HOME is passed over here, while envDerivedHome() returns it as it
        // stands.
        if (auto v = presentEnv(name); v && !v->isEmpty())
            return v;
    }
    return std::nullopt;
}

bool isRunningInTestHost()
{
    return qEnvironmentVariableIsSet("VORLIX_TEST_HOST");
}

bool shouldUseTestEnvironmentIsolation()
{
    return isRunningInTestHost() || isolatedFlagSet();
}

std::optional<Record> parseRecord(const QByteArray &json)
{
    auto object = JsonReader::parseObject(json);
    if (!object)
        return std::nullopt;
    JsonReader reader(*object, JsonReader::Mode::Strict);
    Record record;
    record.home = reader.requiredString("home");
    record.installId = reader.optionalString("installId");
    record.pid = reader.optionalInt("pid");
    record.startedAtMs = reader.optionalDouble("startedAtMs");
    if (!reader.ok() || record.home.isEmpty())
        return std::nullopt;
    // A home is an absolute folder below the root: a relative one would be
    // read against whatever folder the reader runs in, and "/" is nobody's.
    if (!record.home.startsWith(QLatin1Char('/')) || standardizedPath(record.home) == QLatin1String("/"))
        return std::nullopt;
    return record;
}

std::optional<Record> readRecord()
{
    // The record is a few hundred bytes; anything far larger is not one.
    const OutsideFileReader::Result read =
        OutsideFileReader::readNow(recordPath(), 1024 * 1024, OutsideFileReader::Links::Refuse);
    if (!read.ok())
        return std::nullopt;
    return parseRecord(read.bytes);
}

QString resolveHome()
{
    const QString env = envDerivedHome();
    if (shouldUseTestEnvironmentIsolation())
        return env;
    const std::optional<Record> record = readRecord();
    // A record outlives a daemon that ended abruptly, so it counts only with a pid that still
    // answers.
    if (!record || !record->pid || !daemonIsAlive(*record->pid))
        return env;
    if (record->home == env)
        return env;

    const QString key = env + QLatin1Char(' ') + record->home;
    {
        // The lock covers only the comparison and is released before the warning is written, so a
        // slow standard error holds up no other thread here.
        std::lock_guard lock(g_warnMutex);
        if (g_lastWarnedDisagreement == key)
            return record->home;
        g_lastWarnedDisagreement = key;
    }
    const QString warning = QStringLiteral("[vorlix] WARNING: this app's own env-derived Vorlix home ('") + env
        + QStringLiteral("') ") + QStringLiteral("disagrees with the running daemon's published home ('")
        + record->home + QStringLiteral("', from ") + recordPath()
        + QStringLiteral(") \u2014 preferring the daemon's published value.\n");
    writeToStandardError(warning.toUtf8());
    return record->home;
}

QString standardizedPath(const QString &path)
{
    QString p = path;
    if (p == QLatin1String("~") || p.startsWith(QLatin1String("~/")))
        p = userHome() + p.mid(1);
    const bool absolute = p.startsWith(QLatin1Char('/'));
    QStringList kept;
    for (const QString &part : p.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            // "/a/../../b" drops "a", ignores the second ".." at the root and gives "/b"; the
            // relative "../../b" has nothing to drop and keeps both.
            if (!kept.isEmpty() && kept.last() != QLatin1String(".."))
                kept.removeLast();
            else if (!absolute)
                kept.append(part);
            continue;
        }
        kept.append(part);
    }
    const QString joined = kept.join(QLatin1Char('/'));
    if (absolute)
        return QLatin1Char('/') + joined;
    return joined;
}

bool provisioningTargetIsRedirected(const QString &home)
{
    const std::optional<QString> explicitHome = explicitEnvHome();
    if (!explicitHome)
        return false;
    return standardizedPath(*explicitHome) != standardizedPath(home);
}

// Without an explicit home, only an unguarded process may provision. With one, the target must
// match it, and a guarded process (test host or isolated) must also be aiming somewhere other than
// realHome.
bool provisioningPermitted(const QString &home, const QString &realHome)
{
    const bool guarded = isRunningInTestHost() || isolatedFlagSet();
    const std::optional<QString> explicitHome = explicitEnvHome();
    if (!explicitHome)
        return !guarded;
    if (standardizedPath(*explicitHome) != standardizedPath(home))
        return false;
    if (!guarded)
        return true;
    return standardizedPath(home) != standardizedPath(realHome);
}

} // namespace VorlixIdentity
