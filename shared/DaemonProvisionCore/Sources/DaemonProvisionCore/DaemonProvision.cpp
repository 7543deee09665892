/*
 * Holds the rules that decide what happens to an installed daemon, and the probes that supply
 * facts for them. The action function turns plain yes-or-no facts into one of four outcomes and
 * touches no file itself. The probes read digests, sizes and the rollback pin from disk, and
 * commit count, sha and build time from a binary's version output. A probe that cannot tell
 * returns an empty optional, and each comparison built on it settles that case itself. Texts and
 * visibility of the failures come from a single table.
 */
#include "DaemonProvision.h"
#include "ToolText.h"

#include <Platform/OutsideFileReader.h>
#include <Platform/ProcessRunner.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace DaemonProvision {

namespace {

// The raw name is used in both directions, as the stored form of a failure and as the end of its
// reason key, so changing one also changes the string-table key looked up.
struct FailureInfo {
    Failure failure;
    const char *raw;
    const char *reason;
    const char *titleKey;
    bool shown;
};

// Every Failure value has one row. A new value needs its own, because info() falls back to the
// first row and would describe it as embeddedMissing.
constexpr FailureInfo kFailures[] = {
    {Failure::embeddedMissing, "embeddedMissing", "This copy of Vorlix does not contain its signed daemon.",
     "daemon_provision_failure.title.not_running", true},
    {Failure::embeddedUntrusted, "embeddedUntrusted",
     "The daemon inside this copy of Vorlix failed verification: the system did not install it where only the "
     "administrator can change it, and it carries no valid release signature.",
     "daemon_provision_failure.title.not_running", true},
    {Failure::replacementFailed, "replacementFailed", "Vorlix could not install or verify its signed daemon.",
     "daemon_provision_failure.title.not_running", true},
    {Failure::sidecarSyncFailed, "sidecarSyncFailed",
     "Vorlix verified its signed daemon, but could not update its bundled terminal support tools.",
     "daemon_provision_failure.title.not_running", false},
    {Failure::replacementRolledBack, "replacementRolledBack",
     "Vorlix installed a new daemon but it did not stay running, so the previous daemon was restored.",
     "daemon_provision_failure.title.previous_daemon_restored", true},
    {Failure::liveReplaceRefused, "liveReplaceRefused",
     "Vorlix found its daemon running and could not obtain a safe restart, so it left the running daemon in place.",
     "daemon_provision_failure.title.running_daemon_kept", true},
    {Failure::testHostRefused, "testHostRefused",
     "Provisioning was refused because it ran inside a test host without an isolated VORLIX_HOME.",
     "daemon_provision_failure.title.not_running", false},
    {Failure::redirectedHomeRefused, "redirectedHomeRefused",
     "Provisioning was refused: this app was launched with an explicit VORLIX_HOME, but the running daemon's home "
     "is a different directory. Vorlix does not replace the daemon of an install it was not pointed at.",
     "daemon_provision_failure.title.not_running", false},
};

const FailureInfo &info(Failure failure)
{
    for (const auto &entry : kFailures) {
        if (entry.failure == failure)
            return entry;
    }
    return kFailures[0];
}

// Values of every line of `output` that starts with `key`, in order.
QStringList valuesFor(const QString &output, const QString &key)
{
    QStringList values;
    const QStringList lines = output.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = ToolText::trimBlanks(raw);
        // A line holding just the key yields an empty value, and a repeated key yields several, so
        // callers must handle both.
        if (line.startsWith(key))
            values.append(ToolText::trimBlanks(line.mid(key.size())));
    }
    return values;
}

} // namespace

QString rawValue(Failure failure) { return QString::fromLatin1(info(failure).raw); }

std::optional<Failure> failureFromRawValue(const QString &raw)
{
    for (const auto &entry : kFailures) {
        if (raw == QLatin1String(entry.raw))
            return entry.failure;
    }
    return std::nullopt;
}

QString failureReason(Failure failure) { return QString::fromUtf8(info(failure).reason); }
QString failureReasonKey(Failure failure)
{
    // For embeddedMissing this gives "daemon_provision_failure.reason.embeddedMissing".
    return QStringLiteral("daemon_provision_failure.reason.") + rawValue(failure);
}
QString presentationTitleKey(Failure failure) { return QString::fromLatin1(info(failure).titleKey); }
bool shouldPresentToUser(Failure failure) { return info(failure).shown; }

// Compares only the field that the kind uses, so two keepInstalled actions are equal whatever
// their other fields hold.
bool Action::operator==(const Action &other) const
{
    if (kind != other.kind)
        return false;
    if (kind == Kind::replaceWithEmbedded)
        return migratesUntrustedIdentity == other.migratesUntrustedIdentity;
    if (kind == Kind::fail)
        return failure == other.failure;
    return true;
}

// The order of the tests matters: each later one relies on what the earlier ones have ruled out. A
// missing embedded daemon is a failure even when a trusted one is installed.
Action action(bool installedExists, bool embeddedExists, bool installedIsTrusted, bool embeddedIsTrusted,
              bool binariesDiffer, bool embeddedBuildIsOlder, bool rollbackPinActive)
{
    if (embeddedExists && embeddedIsTrusted && installedExists && installedIsTrusted && !rollbackPinActive) {
        // With both trusted and no pin, the embedded build wins only if it differs and is not
        // older. Differing files with an older embedded build leave the installed one in place.
        if (binariesDiffer && !embeddedBuildIsOlder)
            return Action::replaceWithEmbedded(false);
        return Action::keepInstalled();
    }
    // A trusted installed daemon gets this far only while a rollback pin is active, and is kept.
    // An untrusted one is replaced whatever the pin, the age or the difference, and the action is
    // marked as a migration.
    if (embeddedExists && embeddedIsTrusted && installedExists)
        return installedIsTrusted ? Action::keepInstalled() : Action::replaceWithEmbedded(true);
    if (!embeddedExists)
        return Action::fail(Failure::embeddedMissing);
    if (!embeddedIsTrusted)
        return Action::fail(Failure::embeddedUntrusted);
    // What remains is a trusted embedded daemon with nothing installed.
    return Action::installEmbedded();
}

// Gives 64 lowercase hex digits, or nothing when the file cannot be opened or read to its end.
std::optional<QString> sha256Hex(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return std::nullopt;
    return QString::fromLatin1(hash.result().toHex());
}

std::optional<QString> shortDigestHex(const QString &path)
{
    auto digest = sha256Hex(path);
    if (!digest)
        return std::nullopt;
    return digest->left(12);
}

// A pin counts only while it names the binary installed right now. Once that binary changes, the
// pin stops applying even though its file is still there. The result is the first 12 digits of the
// digest.
std::optional<QString> activeRollbackPinDigest(const QString &vorlixHome, const QString &installedPath)
{
    const OutsideFileReader::Result pin = OutsideFileReader::readNow(
        QDir(vorlixHome).filePath(QString::fromLatin1(rollbackPinRelativePath)), 4096, OutsideFileReader::Links::Refuse);
    if (!pin.ok())
        return std::nullopt;
    auto text = ToolText::decodeUtf8(pin.bytes);
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    // Lowercase only, the form sha256Hex produces, so the digests can be compared as plain
    // strings. Blanks and a final newline around the digest were trimmed above.
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9a-f]{64}\\z"));
    if (!pattern.match(trimmed).hasMatch())
        return std::nullopt;
    auto installed = sha256Hex(installedPath);
    if (!installed || *installed != trimmed)
        return std::nullopt;
    return trimmed.left(12);
}

bool clearRollbackPin(const QString &vorlixHome, QString *error)
{
    QFile pin(QDir(vorlixHome).filePath(QString::fromLatin1(rollbackPinRelativePath)));
    // No pin is already the wanted state, so it counts as success.
    if (!pin.exists())
        return true;
    if (!pin.remove()) {
        if (error)
            *error = pin.errorString();
        return false;
    }
    return true;
}

// A missing file, a run that does not succeed within the limit, and output that does not decode
// all give the same empty result.
std::optional<QString> runVersionCommand(const QString &path)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    ProcessRequest request;
    request.program = path;
    request.arguments = {QStringLiteral("--version")};
    request.timeout = 10s;
    const ProcessResult result = SystemProcessRunner::shared().run(request);
    if (!result.succeeded())
        return std::nullopt;
    return ToolText::decodeUtf8(result.standardOutput);
}

// Uses the first commits line and ignores later ones. The runVersion parameter lets a caller
// supply the output without starting a process.
std::optional<int64_t> buildCommits(const QString &path, const RunVersion &runVersion)
{
    const auto output = runVersion(path);
    if (!output)
        return std::nullopt;
    const QStringList values = valuesFor(*output, QStringLiteral("commits:"));
    if (values.isEmpty())
        return std::nullopt;
    return ToolText::parseSignedInteger(values.first());
}

std::optional<QString> buildSha(const QString &path, const RunVersion &runVersion)
{
    const auto output = runVersion(path);
    if (!output)
        return std::nullopt;
    const QStringList values = valuesFor(*output, QStringLiteral("sha:"));
    // A build may report its sha as "unknown"; treating that as missing keeps two such builds from
    // passing as the same one.
    if (values.isEmpty() || values.first().isEmpty() || values.first() == QLatin1String("unknown"))
        return std::nullopt;
    return values.first();
}

std::optional<QDateTime> buildTimestamp(const QString &path, const RunVersion &runVersion)
{
    const auto output = runVersion(path);
    if (!output)
        return std::nullopt;
    // The zone is required because Qt would read a time without one as local time, making the
    // comparison depend on the machine. "2024-05-01T12:00:00Z" passes; the same text without the Z
    // does not.
    static const QRegularExpression internetTime(
        QStringLiteral("\\A\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})\\z"));
    for (const QString &value : valuesFor(*output, QStringLiteral("built:"))) {
        if (!internetTime.match(value).hasMatch())
            continue;
        const QDateTime time = QDateTime::fromString(value, Qt::ISODate);
        // The pattern checks digits only, so a month of 13 gets through it and is rejected here;
        // the next built line is then tried.
        if (time.isValid())
            return time;
    }
    return std::nullopt;
}

bool binaryExecutes(const QString &path, const RunVersion &runVersion) { return runVersion(path).has_value(); }

std::optional<int64_t> fileSize(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return int64_t(st.st_size);
}

// Any doubt leads to a refresh: a missing file, an unreadable one, or a failed digest. Sizes are
// compared first, so files of different length are never hashed.
bool daemonNeedsRefresh(const QString &installedPath, const QString &embeddedPath)
{
    struct stat st {};
    // lstat sees the name itself and fileSize follows links, so a link with a missing target
    // passes here and is caught by the size check.
    if (::lstat(QFile::encodeName(installedPath).constData(), &st) != 0)
        return true;
    const auto installedSize = fileSize(installedPath);
    const auto embeddedSize = fileSize(embeddedPath);
    if (!installedSize || !embeddedSize || *installedSize != *embeddedSize)
        return true;
    const auto a = sha256Hex(installedPath);
    const auto b = sha256Hex(embeddedPath);
    if (!a || !b)
        return true;
    return *a != *b;
}

// Compares commit counts if both builds report them and build times otherwise. With the default
// runVersion each probe starts the binary again, up to four runs in one call.
bool embeddedBuildIsOlder(const QString &installedPath, const QString &embeddedPath, const RunVersion &runVersion)
{
    const auto installedCommits = buildCommits(installedPath, runVersion);
    const auto embeddedCommits = buildCommits(embeddedPath, runVersion);
    if (installedCommits && embeddedCommits) {
        // Embedded 120 against installed 150 gives true, so action() keeps the installed daemon.
        if (*installedCommits != *embeddedCommits)
            return *embeddedCommits < *installedCommits;
        const auto installedSha = buildSha(installedPath, runVersion);
        const auto embeddedSha = buildSha(embeddedPath, runVersion);
        // Equal counts cannot order two builds. Unless both shas are known and equal, the embedded
        // one is treated as older, which keeps the installed daemon from being replaced by a
        // different build of the same count.
        return !(installedSha && embeddedSha && *installedSha == *embeddedSha);
    }
    const auto installedTime = buildTimestamp(installedPath, runVersion);
    const auto embeddedTime = buildTimestamp(embeddedPath, runVersion);
    if (installedTime && embeddedTime)
        return *embeddedTime < *installedTime;
    // With neither counts nor times to compare, the embedded build is not called older, so a
    // trusted one that differs may still replace the installed one.
    return false;
}

ProcessRun runBinaryCommand(const QString &path, const QStringList &arguments)
{
    ProcessRequest request;
    request.program = path;
    request.arguments = arguments;
    request.timeout = 30s;
    const ProcessResult result = SystemProcessRunner::shared().run(request);
    ProcessRun run;
    if (result.outcome == ProcessResult::Outcome::FailedToStart)
        return run;
    // A status of -1 covers both a program that never started and one that started but did not
    // exit normally. In the second case the output it had written is still returned.
    run.status = result.outcome == ProcessResult::Outcome::Exited ? result.exitCode : -1;
    run.output = ToolText::decodeUtf8(result.standardOutput).value_or(QString());
    return run;
}

QString untrustedReplacementNotice(const QString &installedPath, const std::optional<QString> &installedDigest,
                                   const QString &embeddedPath, const std::optional<QString> &embeddedDigest)
{
    // An ellipsis follows the digest, so a shortened one such as shortDigestHex returns is
    // expected. A missing digest is shown as unreadable.
    auto render = [](const std::optional<QString> &digest) {
        return digest ? QStringLiteral("sha256 ") + *digest + QChar(0x2026) : QStringLiteral("sha256 unreadable");
    };
    return QStringLiteral("Vorlix found an UNSIGNED daemon at ") + installedPath + QStringLiteral(" (")
        + render(installedDigest)
        + QStringLiteral(") and is replacing it with the app's embedded, Developer-ID-signed build at ") + embeddedPath
        + QStringLiteral(" (") + render(embeddedDigest) + QStringLiteral(") ") + QChar(0x2014)
        + QStringLiteral(" an untrusted binary can never establish a downgrade baseline, so this replacement happens "
                         "regardless of which one is newer. If you hand-installed a fix here, re-sign and reinstall "
                         "it with daemon/scripts/local-install.sh next time so it is protected from this.");
}

} // namespace DaemonProvision

