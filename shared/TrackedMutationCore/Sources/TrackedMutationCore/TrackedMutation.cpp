#include "TrackedMutation.h"

#include "MutationFileError.h"
#include "MutationJson.h"
#include "TrackedMutationError.h"

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/VorlixIdentity.h>
#include <Platform/AtomicFileWriter.h>
#include <Platform/HomeFileWriter.h>
#include <Platform/OutsideFileReader.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStringDecoder>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kLockWaitMs = 2000;
constexpr qint64 kStaleLockMs = 30000;
constexpr int kLockRetryMs = 10;
// The largest file a tracked edit reads (an agent's settings, a skill, the manifest).
constexpr int64_t kMaxFileBytes = 16 * 1024 * 1024;

struct BundleFacts {
    QMutex mutex;
    QString version;
    QString sha;
};

BundleFacts &bundleFacts()
{
    static BundleFacts facts;
    return facts;
}

bool isTestHost() { return VorlixIdentity::isRunningInTestHost(); }

// The user's file: through its links, keeping its mode and owner.
void writeTarget(const QString &path, const QByteArray &data, mode_t newFileMode, mode_t modeLimit)
{
    if (const auto written = HomeFileWriter::write(path, data, newFileMode, modeLimit); !written)
        throw MutationFileError(QStringLiteral("Cannot write %1: %2").arg(path, written.errorText));
}

QString posixText(int number)
{
    return QStringLiteral("%1 (POSIX error %2)").arg(QString::fromLocal8Bit(std::strerror(number))).arg(number);
}

} // namespace

TrackedMutation::TrackedMutation(const std::optional<QString> &base, const std::optional<QString> &build)
{
    if (base) {
        m_vorlixHome = standardizedPath(*base + QStringLiteral("/.vorlix"));
    } else if (const QString env = qEnvironmentVariable("VORLIX_HOME"); !env.isEmpty()) {
        m_vorlixHome = standardizedPath(env);
    } else {
        m_vorlixHome = standardizedPath(QDir::homePath() + QStringLiteral("/.vorlix"));
    }
    m_manifestPath = m_vorlixHome + QStringLiteral("/install-manifest.json");
    m_lockPath = m_vorlixHome + QStringLiteral("/install-manifest.lock");
    m_build = build ? *build : defaultBuild();

    if (!isTestHost())
        return;
    if (!base)
        throw TrackedMutationError::unsafeTestHome(QStringLiteral("tests must pass a throwaway base URL"));
    const QString realHome = standardizedPath(DesktopIsolation::passwdHomeDirectory());
    if (standardizedPath(*base) == realHome || !isInside(standardizedPath(*base), m_vorlixHome))
        throw TrackedMutationError::unsafeTestHome(QStringLiteral("VORLIX_HOME must be inside the throwaway base"));
}

void TrackedMutation::setBundleFacts(const QString &shortVersion, const QString &buildSHA)
{
    BundleFacts &facts = bundleFacts();
    QMutexLocker lock(&facts.mutex);
    facts.version = shortVersion;
    facts.sha = buildSHA;
}

QString TrackedMutation::defaultBuild()
{
    BundleFacts &facts = bundleFacts();
    QMutexLocker lock(&facts.mutex);
    const QString version = facts.version.isEmpty() ? QStringLiteral("dev") : facts.version;
    const QString sha = facts.sha.isEmpty() ? QStringLiteral("unknown") : facts.sha;
    return version + QStringLiteral(" (") + sha + QLatin1Char(')');
}

QString TrackedMutation::standardizedPath(const QString &path)
{
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

bool TrackedMutation::isInside(const QString &root, const QString &candidate)
{
    const QString r = standardizedPath(root);
    const QString c = standardizedPath(candidate);
    if (c == r)
        return true;
    return c.startsWith(r == QLatin1String("/") ? r : r + QLatin1Char('/'));
}

void TrackedMutation::assertTargetIsSafe(const QString &target) const
{
    if (!isTestHost())
        return;
    const QString throwawayHome = QFileInfo(m_vorlixHome).path();
    // Edits follow links: where a link leads counts as much as where it lies.
    const std::optional<QString> resolved = HomeFileWriter::resolvedTarget(target);
    if (!isInside(throwawayHome, target) || !resolved || !isInside(throwawayHome, *resolved))
        throw TrackedMutationError::unsafeTestHome(QStringLiteral("refusing target outside throwaway HOME: ") + target);
}

FileSnapshot TrackedMutation::capture(const QString &target)
{
    FileSnapshot snapshot;
    const QFileInfo info(target);
    snapshot.exists = info.exists();
    if (!snapshot.exists)
        return snapshot;
    const OutsideFileReader::Result read = OutsideFileReader::readNow(target, kMaxFileBytes);
    if (read.ok())
        snapshot.bytes = read.bytes;
    snapshot.permissions = QFile::permissions(target);
    return snapshot;
}

void TrackedMutation::write(const QString &target, const QByteArray &data,
                            const QList<MutationObservation> &observations)
{
    write(target, data, observations, 0644, 07777);
}

void TrackedMutation::write(const QString &target, const QByteArray &data, const QList<MutationObservation> &observations,
                            mode_t newFileMode, mode_t modeLimit)
{
    assertTargetIsSafe(target);
    if (observations.isEmpty())
        throw TrackedMutationError::invalidManifest();
    const FileSnapshot snapshot = capture(target);
    writeTarget(target, data, newFileMode, modeLimit);
    try {
        record(target, observations);
    } catch (...) {
        // Put the target back as it was; the recording's error is what counts.
        try {
            if (snapshot.exists) {
                bool restored = true;
                if (snapshot.bytes) {
                    try {
                        writeTarget(target, *snapshot.bytes, 0600, 07777);
                    } catch (...) {
                        restored = false;
                    }
                }
                if (restored && snapshot.permissions)
                    QFile::setPermissions(target, *snapshot.permissions);
            } else {
                QFile::remove(target);
            }
        } catch (...) {
        }
        throw;
    }
}

void TrackedMutation::writeText(const QString &target, const QString &text,
                                const QList<MutationObservation> &observations)
{
    write(target, text.toUtf8(), observations);
}

void TrackedMutation::copy(const QString &id, const QString &source, const QString &target, const QString &locator)
{
    const OutsideFileReader::Result in = OutsideFileReader::readNow(source, kMaxFileBytes);
    if (!in.ok())
        throw MutationFileError(QStringLiteral("Cannot read %1: %2").arg(source, in.describe()));
    const QByteArray &bytes = in.bytes;
    const FileSnapshot snapshot = capture(target);

    const auto asText = [](const QByteArray &data) -> std::optional<QString> {
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder.decode(data);
        if (decoder.hasError())
            return std::nullopt;
        return text;
    };
    MutationObservation observation;
    observation.id = id;
    observation.locator = locator;
    observation.kind = snapshot.exists ? QStringLiteral("replace") : QStringLiteral("insert");
    // A copy's text is the source's (a settings file with its keys, say):
    // the manifest keeps its hash, never the text, before or after.
    observation.before.exists = snapshot.exists;
    const auto text = asText(bytes);
    observation.afterValue = MutationValue::string(text ? *text : QString::fromLatin1(bytes.toBase64()));
    observation.keepsValue = false;
    observation.multiplicity = {snapshot.exists ? 1 : 0, 1};
    observation.owned = !(snapshot.exists && snapshot.bytes && *snapshot.bytes == bytes);
    // Nobody may read the copy who could not read its source.
    write(target, bytes, {observation}, in.mode, in.mode);
}

void TrackedMutation::observe(const QString &target, const QList<MutationObservation> &observations)
{
    assertTargetIsSafe(target);
    record(target, observations);
}

void TrackedMutation::record(const QString &target, const QList<MutationObservation> &observations)
{
    // The home holds the manifest and the tokens: the owner's alone, also
    // when another part of the app made it first with the usual mode (a
    // home that cannot be narrowed still takes the record).
    if (const auto made = AtomicFileWriter::ensureFolder(m_vorlixHome, 0700); !made)
        throw MutationFileError(QStringLiteral("Cannot create the folder %1: %2").arg(m_vorlixHome, made.errorText));
    ::chmod(QFile::encodeName(m_vorlixHome).constData(), 0700);
    withLock([&] {
        InstallManifest manifest;
        const OutsideFileReader::Result read =
            OutsideFileReader::readNow(m_manifestPath, kMaxFileBytes, OutsideFileReader::Links::Refuse);
        if (read.missing()) {
            manifest.installId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        } else {
            if (!read.ok())
                throw MutationFileError(QStringLiteral("Cannot read %1: %2").arg(m_manifestPath, read.describe()));
            manifest = InstallManifest::decode(read.bytes);
            if (manifest.schemaVersion != 1 || manifest.installId.isEmpty())
                throw TrackedMutationError::invalidManifest();
        }
        const QString updatedAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
        const QString targetPath = standardizedPath(target);
        for (const MutationObservation &observation : observations) {
            MutationRecord candidate;
            candidate.id = observation.id;
            candidate.target = targetPath;
            candidate.locator = observation.locator;
            candidate.kind = observation.kind;
            candidate.before = observation.before;
            candidate.after = {observation.keepsValue ? observation.afterValue : MutationValue(),
                               MutationJson::hash(observation.afterValue)};
            candidate.multiplicity = observation.multiplicity;
            candidate.owned = observation.owned;
            candidate.installId = manifest.installId;
            candidate.build = m_build;
            candidate.updatedAt = updatedAt;

            const auto existing = std::find_if(manifest.mutations.begin(), manifest.mutations.end(), [&](const MutationRecord &r) {
                return r.id == candidate.id && r.target == candidate.target && r.locator == candidate.locator;
            });
            if (existing == manifest.mutations.end()) {
                manifest.mutations.append(candidate);
                continue;
            }
            if (existing->owned) {
                // An owned record keeps the state from before the system's first change.
                candidate.kind = existing->kind;
                candidate.before = existing->before;
                candidate.owned = true;
            } else if (!candidate.owned) {
                candidate.before = existing->before;
            }
            *existing = candidate;
        }
        std::sort(manifest.mutations.begin(), manifest.mutations.end(), [](const MutationRecord &a, const MutationRecord &b) {
            if (a.target != b.target)
                return a.target < b.target;
            if (a.locator != b.locator)
                return a.locator < b.locator;
            return a.id < b.id;
        });
        if (const auto written = AtomicFileWriter::write(m_manifestPath, manifest.encode(), 0600, 0700); !written)
            throw MutationFileError(QStringLiteral("Cannot write %1: %2").arg(m_manifestPath, written.errorText));
    });
}

void TrackedMutation::withLock(const std::function<void()> &body)
{
    const QByteArray lockFile = QFile::encodeName(m_lockPath);
    const QDeadlineTimer deadline(kLockWaitMs);
    for (;;) {
        const int fd = ::open(lockFile.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            const auto release = [&] {
                ::close(fd);
                ::unlink(lockFile.constData());
            };
            try {
                body();
            } catch (...) {
                release();
                throw;
            }
            release();
            return;
        }
        const int error = errno;
        if (error != EEXIST)
            throw MutationFileError(QStringLiteral("Cannot take the manifest lock %1: %2").arg(m_lockPath, posixText(error)));
        const QFileInfo info(m_lockPath);
        if (info.exists()) {
            const QDateTime modified = info.lastModified();
            if (modified.isValid() && modified.msecsTo(QDateTime::currentDateTime()) > kStaleLockMs)
                ::unlink(lockFile.constData());
        }
        if (deadline.hasExpired())
            throw TrackedMutationError::lockTimeout();
        QThread::msleep(kLockRetryMs);
    }
}
