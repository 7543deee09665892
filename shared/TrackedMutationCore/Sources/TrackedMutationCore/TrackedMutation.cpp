/*
 * Edits the user's files and records each edit in a manifest, so that it can be undone later. A
 * write takes a snapshot, replaces the target and then records; when recording fails, the snapshot
 * is put back. Manifest changes go through rewrite, which reads, changes, sorts and saves it while
 * holding a lock file. Undoing relies on hashes: what still matches the hash recorded at the write
 * goes back, and what was changed since is left alone. In a test host, targets outside the
 * throwaway folders are refused.
 */
#include "TrackedMutation.h"

#include "MutationFileError.h"
#include "MutationJson.h"
#include "MutationValue.h"
#include "TrackedMutationError.h"

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/VorlixIdentity.h>
#include <Platform/AtomicFileWriter.h>
#include <Platform/HomeFileWriter.h>
#include <Platform/OutsideFileReader.h>
#include <Platform/XdgPaths.h>
#include <WireCore/FileValueEdit.h>

#include <nlohmann/json.hpp>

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

// A caller waits up to two seconds for the lock, trying about every 10 ms. A lock file older than
// 30 seconds is taken to be left behind, so work done under the lock must stay well below that.
constexpr int kLockWaitMs = 2000;
constexpr qint64 kStaleLockMs = 30000;
constexpr int kLockRetryMs = 10;
// The largest file a tracked edit reads (an agent's settings, a skill, the manifest).
constexpr int64_t kMaxFileBytes = 16 * 1024 * 1024;

// Version data shared by the whole process. The mutex guards both strings, so a reader never sees
// the version of one call with the SHA of another.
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

// The folders a write of `target` makes: its missing ancestors, outermost first.
QStringList missingFolders(const QString &target)
{
    QStringList missing;
    QString folder = QFileInfo(target).path();
    // Stops at the first folder that exists, at the root, or at a link. A dangling link does not
    // count as existing, yet it is no folder this write makes. With /home/u present and .config
    // missing, a target /home/u/.config/app/s.json gives /home/u/.config, then
    // /home/u/.config/app.
    while (folder.size() > 1 && !QFileInfo::exists(folder) && !QFileInfo(folder).isSymLink()) {
        missing.prepend(folder);
        folder = QFileInfo(folder).path();
    }
    return missing;
}

// The "$dir" locator and this id are what removeMadeFolders later looks for, so the three places
// must agree.
MutationObservation madeFolder()
{
    MutationObservation o;
    o.id = QStringLiteral("made-folder");
    o.locator = QStringLiteral("$dir");
    o.kind = QStringLiteral("insert");
    o.afterValue = MutationValue::boolean(true);
    o.multiplicity = {0, 1};
    return o;
}

// The bytes of a file of the user's, through its links; none when it is not there or cannot be read.
std::optional<QByteArray> readUserFile(const QString &path)
{
    OutsideFileReader::Result read = OutsideFileReader::readNow(path, kMaxFileBytes);
    return read.ok() ? std::optional<QByteArray>(std::move(read.bytes)) : std::nullopt;
}

// Goes through the compact text, so integral doubles come out as JSON integers: a recorded 1.0 is
// put back as 1.
nlohmann::json toJson(const MutationValue &value)
{
    const QByteArray text = MutationJson::compact(value);
    return nlohmann::json::parse(text.constBegin(), text.constEnd());
}

} // namespace

// Picks the home folder from the base, else from VORLIX_HOME, else from the user's home; a given
// base makes the variable irrelevant. The build text is fixed here, so a later setBundleFacts does
// not reach recorders that already exist.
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
    // The paths are only computed so far. A test host is stopped here, before any file is touched,
    // when it gave no base or gave the real home as its base.
    if (!base)
        throw TrackedMutationError::unsafeTestHome(QStringLiteral("tests must pass a throwaway base URL"));
    const QString realHome = standardizedPath(DesktopIsolation::passwdHomeDirectory());
    if (standardizedPath(*base) == realHome || !isInside(standardizedPath(*base), m_vorlixHome))
        throw TrackedMutationError::unsafeTestHome(QStringLiteral("VORLIX_HOME must be inside the throwaway base"));
}

// Runs the constructor for its checks and build text, then replaces all three paths, since the
// given home need not be named .vorlix.
TrackedMutation TrackedMutation::ofHome(const QString &vorlixHome)
{
    const QString home = standardizedPath(vorlixHome);
    // A test host's recorder needs its throwaway base: the folder holding the home.
    TrackedMutation recorder(isTestHost() ? std::optional<QString>(QFileInfo(home).path()) : std::nullopt);
    recorder.m_vorlixHome = home;
    recorder.m_manifestPath = home + QStringLiteral("/install-manifest.json");
    recorder.m_lockPath = home + QStringLiteral("/install-manifest.lock");
    return recorder;
}

void TrackedMutation::setBundleFacts(const QString &shortVersion, const QString &buildSHA)
{
    BundleFacts &facts = bundleFacts();
    QMutexLocker lock(&facts.mutex);
    facts.version = shortVersion;
    facts.sha = buildSHA;
}

// Gives "dev (unknown)" until setBundleFacts has been called; an empty part falls back on its own.
QString TrackedMutation::defaultBuild()
{
    BundleFacts &facts = bundleFacts();
    QMutexLocker lock(&facts.mutex);
    const QString version = facts.version.isEmpty() ? QStringLiteral("dev") : facts.version;
    const QString sha = facts.sha.isEmpty() ? QStringLiteral("unknown") : facts.sha;
    return version + QStringLiteral(" (") + sha + QLatin1Char(')');
}

// Works on the text alone: "/a/../b/" becomes "/b", a relative path is taken from the current
// folder, and links are not resolved. Records are stored and looked up under this form, so every
// path compared with one must pass through here.
QString TrackedMutation::standardizedPath(const QString &path)
{
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

// A folder counts as inside itself. The added slash keeps /tmp/ab from counting as inside /tmp/a;
// the root already ends in one, and a second would match nothing.
bool TrackedMutation::isInside(const QString &root, const QString &candidate)
{
    const QString r = standardizedPath(root);
    const QString c = standardizedPath(candidate);
    if (c == r)
        return true;
    return c.startsWith(r == QLatin1String("/") ? r : r + QLatin1Char('/'));
}

// Does nothing outside a test host. Inside one, both the path as given and the place its links
// lead to must lie in a throwaway folder, and a target that cannot be resolved is refused.
void TrackedMutation::assertTargetIsSafe(const QString &target) const
{
    if (!isTestHost())
        return;
    // The throwaway home, and the test's own configuration folder (the login
    // entry's, the service unit's) when that is not in the real home either.
    QStringList throwaway{QFileInfo(m_vorlixHome).path()};
    const QString config = standardizedPath(XdgPaths::configHome());
    if (!isInside(standardizedPath(DesktopIsolation::passwdHomeDirectory()), config))
        throwaway << config;
    // Edits follow links: where a link leads counts as much as where it lies.
    const std::optional<QString> resolved = HomeFileWriter::resolvedTarget(target);
    const auto inside = [&](const QString &path) {
        return std::any_of(throwaway.begin(), throwaway.end(), [&](const QString &root) { return isInside(root, path); });
    };
    if (!inside(target) || !resolved || !inside(*resolved))
        throw TrackedMutationError::unsafeTestHome(QStringLiteral("refusing target outside throwaway HOME: ") + target);
}

// A file that is there but could not be read, or exceeds the size limit, gives a snapshot without
// bytes. Callers must tell that apart from a file with no content.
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
    // 0644 applies to a new file; 07777 spans all the mode bits, so as a limit it takes none away.
    write(target, data, observations, 0644, 07777);
}

void TrackedMutation::write(const QString &target, const QByteArray &data, const QList<MutationObservation> &observations,
                            mode_t newFileMode, mode_t modeLimit)
{
    // Both checks come before the first change to the disk, so a refused call leaves nothing to
    // undo.
    assertTargetIsSafe(target);
    if (observations.isEmpty())
        throw TrackedMutationError::invalidManifest();
    // The snapshot and the list of missing folders must be taken before the write, which replaces
    // the one and creates the others.
    const FileSnapshot snapshot = capture(target);
    const QStringList folders = missingFolders(standardizedPath(target));
    // Stands outside the try: when the write itself fails, there is no recording to undo and the
    // error goes straight to the caller.
    writeTarget(target, data, newFileMode, modeLimit);
    try {
        QList<TargetedObservation> recorded;
        // The home folder itself (or one that holds it) is no folder made for the file.
        const QString home = QFileInfo(m_vorlixHome).path();
        // Folders come before the file and outermost first. The test drops a folder that holds the
        // home: with the home in /home/u, a newly made /home/u is not recorded but /home/u/.config
        // is.
        for (const QString &folder : folders) {
            if (QFileInfo(folder).isDir() && !isInside(folder, home))
                recorded.append({folder, madeFolder()});
        }
        for (const MutationObservation &observation : observations)
            recorded.append({target, observation});
        record(recorded);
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
                // The old mode returns only if writing the old bytes did not fail, so new content
                // is not given the old file's permissions.
                if (restored && snapshot.permissions)
                    QFile::setPermissions(target, *snapshot.permissions);
            } else {
                QFile::remove(target);
                // Walks from the innermost folder outwards, since a folder can be removed only
                // once it is empty. One that has gained other content stays.
                for (auto folder = folders.crbegin(); folder != folders.crend(); ++folder)
                    QDir().rmdir(*folder);
            }
        } catch (...) {
        }
        // The inner handlers are finished by now, so this rethrows the error from recording and
        // not one from the clean-up.
        throw;
    }
}

void TrackedMutation::writeText(const QString &target, const QString &text,
                                const QList<MutationObservation> &observations)
{
    write(target, text.toUtf8(), observations);
}

// Reads the source first, so an unreadable one throws before the target is touched. The write then
// records one observation for the whole file under the caller's id and locator.
void TrackedMutation::copy(const QString &id, const QString &source, const QString &target, const QString &locator)
{
    const OutsideFileReader::Result in = OutsideFileReader::readNow(source, kMaxFileBytes);
    if (!in.ok())
        throw MutationFileError(QStringLiteral("Cannot read %1: %2").arg(source, in.describe()));
    const QByteArray &bytes = in.bytes;
    const FileSnapshot snapshot = capture(target);

    MutationObservation observation;
    observation.id = id;
    observation.locator = locator;
    observation.kind = snapshot.exists ? QStringLiteral("replace") : QStringLiteral("insert");
    // A copy's text is the source's (a settings file with its keys, say):
    // the manifest keeps its hash, never the text, before or after.
    observation.before.exists = snapshot.exists;
    observation.afterValue = fileValue(bytes);
    observation.keepsValue = false;
    observation.multiplicity = {snapshot.exists ? 1 : 0, 1};
    // Not owned when the target already held the same bytes, as the copy then introduced nothing.
    observation.owned = !(snapshot.exists && snapshot.bytes && *snapshot.bytes == bytes);
    // Nobody may read the copy who could not read its source.
    write(target, bytes, {observation}, in.mode, in.mode);
}

// Bytes that are not valid UTF-8 are kept as Base64 text. Writing and undoing both hash a file
// through this method, so the same bytes give the same hash.
MutationValue TrackedMutation::fileValue(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    return MutationValue::string(decoder.hasError() ? QString::fromLatin1(bytes.toBase64()) : text);
}

// Records edits that were made by other means; the target itself is neither read nor written. An
// empty list still creates the manifest if there is none.
void TrackedMutation::observe(const QString &target, const QList<MutationObservation> &observations)
{
    assertTargetIsSafe(target);
    QList<TargetedObservation> recorded;
    for (const MutationObservation &observation : observations)
        recorded.append({target, observation});
    record(recorded);
}

// Runs change on the decoded manifest and saves the result, all under the lock, so that two
// writers cannot lose each other's records. If change throws, the stored manifest stays as it was.
// The lock cannot be taken twice: a change that called record or forget would wait for its own
// lock and time out. Recording passes true for createIfMissing, forgetting passes false.
void TrackedMutation::rewrite(const std::function<void(InstallManifest &)> &change, bool createIfMissing)
{
    // The home holds the manifest and the tokens: the owner's alone, also
    // when another part of the app made it first with the usual mode (a
    // home that cannot be narrowed still takes the record).
    if (createIfMissing) {
        if (const auto made = AtomicFileWriter::ensureFolder(m_vorlixHome, 0700); !made)
            throw MutationFileError(QStringLiteral("Cannot create the folder %1: %2").arg(m_vorlixHome, made.errorText));
        ::chmod(QFile::encodeName(m_vorlixHome).constData(), 0700);
    } else if (!QFileInfo::exists(m_manifestPath)) {
        return;
    }
    withLock([&] {
        InstallManifest manifest;
        const OutsideFileReader::Result read =
            OutsideFileReader::readNow(m_manifestPath, kMaxFileBytes, OutsideFileReader::Links::Refuse);
        // Looked at again under the lock, because the manifest may have gone since the check
        // above. Only a missing file starts a new manifest; an unreadable or undecodable one
        // throws and is not overwritten.
        if (read.missing()) {
            if (!createIfMissing)
                return;
            manifest.installId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        } else {
            if (!read.ok())
                throw MutationFileError(QStringLiteral("Cannot read %1: %2").arg(m_manifestPath, read.describe()));
            manifest = InstallManifest::decode(read.bytes);
            if (manifest.schemaVersion != 1 || manifest.installId.isEmpty())
                throw TrackedMutationError::invalidManifest();
        }
        change(manifest);
        // Forgetting the last record removes the manifest instead of leaving an empty one.
        if (manifest.mutations.isEmpty() && !createIfMissing) {
            if (!QFile::remove(m_manifestPath))
                throw MutationFileError(QStringLiteral("Cannot remove %1").arg(m_manifestPath));
            return;
        }
        // Target, locator and id are the same three fields by which record tells records apart, so
        // the order in the file does not depend on the order of the edits.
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

void TrackedMutation::record(const QList<TargetedObservation> &observations)
{
    rewrite([&](InstallManifest &manifest) {
        // One time for the whole batch, so records written together carry the same stamp.
        const QString updatedAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
        for (const auto &[target, observation] : observations) {
            MutationRecord candidate;
            candidate.id = observation.id;
            candidate.target = standardizedPath(target);
            candidate.locator = observation.locator;
            candidate.kind = observation.kind;
            candidate.before = observation.before;
            // The hash is taken from the real value even when the value is not kept; it is what
            // putBackFile compares with later.
            candidate.after = {observation.keepsValue ? observation.afterValue : MutationValue(),
                               MutationJson::hash(observation.afterValue)};
            candidate.multiplicity = observation.multiplicity;
            candidate.owned = observation.owned;
            candidate.installId = manifest.installId;
            candidate.build = m_build;
            candidate.updatedAt = updatedAt;

            // An edit of the same id, target and locator updates its record in place, so a
            // repeated edit does not pile up records.
            const auto existing = std::find_if(manifest.mutations.begin(), manifest.mutations.end(), [&](const MutationRecord &r) {
                return r.id == candidate.id && r.target == candidate.target && r.locator == candidate.locator;
            });
            if (existing == manifest.mutations.end()) {
                manifest.mutations.append(candidate);
                continue;
            }
            // Say the first edit inserted a value and a second replaces it: the record keeps
            // "insert" and a before that did not exist, and takes the second edit's value and
            // hash. Undoing then removes the value and does not return to the first edit's. If
            // neither edit is owned, just the before is kept; an owned edit over a record that was
            // not owned brings its own before.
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
    }, true);
}

// Takes no lock. A missing manifest means no records, while one that is there but cannot be read
// or decoded throws, so that a caller does not mistake it for an empty one.
QList<MutationRecord> TrackedMutation::records() const
{
    const OutsideFileReader::Result read =
        OutsideFileReader::readNow(m_manifestPath, kMaxFileBytes, OutsideFileReader::Links::Refuse);
    if (read.missing())
        return {};
    if (!read.ok())
        throw MutationFileError(QStringLiteral("Cannot read %1: %2").arg(m_manifestPath, read.describe()));
    return InstallManifest::decode(read.bytes).mutations;
}

// Without ids, all records of the target go. Changes the manifest alone, never the target, and
// does nothing when there is no manifest.
void TrackedMutation::forget(const QString &target, const QStringList &ids)
{
    const QString path = standardizedPath(target);
    rewrite([&](InstallManifest &manifest) {
        manifest.mutations.removeIf([&](const MutationRecord &r) {
            return r.target == path && (ids.isEmpty() || ids.contains(r.id));
        });
    }, false);
}

// False means that nothing was recorded for the target and nothing was touched. True means that
// its records are gone, though values changed since may still be in the file.
bool TrackedMutation::putBack(const QString &target, const std::optional<QString> &backup)
{
    const bool recorded = putBackFile(target, backup);
    if (recorded)
        removeMadeFolders(QFileInfo(standardizedPath(target)).path());
    return recorded;
}

void TrackedMutation::removeMadeFolders(const QString &innermost)
{
    QStringList made;
    for (const MutationRecord &r : records()) {
        if (r.locator == QLatin1String("$dir"))
            made << r.target;
    }
    // Innermost first, each while it is empty (rmdir takes no folder that holds anything).
    for (QString folder = innermost; made.contains(folder) && QDir().rmdir(folder); folder = QFileInfo(folder).path())
        forget(folder, {QStringLiteral("made-folder")});
}

// Tries three ways in turn: remove a file the edit created, put the whole backup back, or restore
// single values. The first two need the file to have the hash of the last recorded write. The
// target's records are dropped after the file work has succeeded, so an error there keeps them for
// another try.
bool TrackedMutation::putBackFile(const QString &target, const std::optional<QString> &backup)
{
    assertTargetIsSafe(target);
    const QString path = standardizedPath(target);
    const QString backupPath = backup ? standardizedPath(*backup) : QString();
    QList<MutationRecord> recorded;
    std::optional<MutationRecord> whole;
    std::optional<MutationRecord> saved;
    for (const MutationRecord &r : records()) {
        if (r.target == path) {
            recorded.append(r);
            if (r.locator == QLatin1String("$file"))
                whole = r;
        } else if (backup && r.target == backupPath && r.locator == QLatin1String("$file")) {
            saved = r;
        }
    }
    if (recorded.isEmpty())
        return false;

    const std::optional<QByteArray> current = readUserFile(path);
    // The file as it was before the first edit: its backup, while that is as it was made.
    std::optional<QByteArray> earlier;
    if (saved) {
        const std::optional<QByteArray> bytes = readUserFile(backupPath);
        // A backup that was altered after it was made no longer shows the earlier file, so it is
        // not used.
        if (bytes && MutationJson::hash(fileValue(*bytes)) == saved->after.hash)
            earlier = bytes;
    }
    const bool asWritten = whole && current && MutationJson::hash(fileValue(*current)) == whole->after.hash;
    const auto dropBackup = [&] {
        // The backup's bytes are back in the file: only now does it go.
        if (!QFile::remove(backupPath))
            throw MutationFileError(QStringLiteral("Cannot remove %1").arg(backupPath));
        forget(backupPath);
    };
    // The file did not exist before the edit and still holds what was written, so removing it
    // restores the earlier state.
    if (asWritten && !whole->before.exists) {
        if (!QFile::remove(path))
            throw MutationFileError(QStringLiteral("Cannot remove %1").arg(path));
        forget(path);
        return true;
    }
    if (asWritten && earlier) {
        writeTarget(path, *earlier, 0600, 07777);
        forget(path);
        dropBackup();
        return true;
    }

    // Changed since: only the values still as written go back.
    if (current) {
        const bool toml = FileValueEdit::isToml(path);
        QByteArray bytes = *current;
        for (const MutationRecord &r : recorded) {
            // "$file" and "$dir" records stand for no single value. A whole file that was changed
            // since therefore stays as it is.
            if (!r.locator.startsWith(QLatin1String("$.")))
                continue;
            const std::optional<nlohmann::json> now = FileValueEdit::valueAt(bytes, r.locator, toml);
            // A value that is gone or was changed since belongs to the user now. The comparison is
            // by value, not by spelling: 1.0 in the file still matches a recorded 1.
            if (!now || MutationJson::hash(MutationValue::fromJson(*now)) != r.after.hash)
                continue;
            // No value here means that the key was not there before, which differs from a key that
            // was there and held null.
            const std::optional<nlohmann::json> before = r.before.exists ? std::optional(toJson(r.before.value)) : std::nullopt;
            const FileValueEdit::Result result = FileValueEdit::putBack(bytes, r.locator, toml, before, earlier);
            // The edits so far exist just in memory, so throwing here leaves the file and its
            // records untouched.
            if (result.problem != FileValueEdit::Problem::None)
                throw MutationFileError(QStringLiteral("%1: the earlier value of %2 cannot be put back safely; it was left as it is")
                                            .arg(path, r.locator));
            bytes = result.bytes;
        }
        if (bytes != *current)
            writeTarget(path, bytes, 0600, 07777);
        // The single values may add up to the whole earlier file; then the backup has served its
        // purpose. Otherwise it stays, with its own record.
        if (earlier && bytes == *earlier) {
            forget(path);
            dropBackup();
            return true;
        }
    }
    forget(path);
    return true;
}

// The lock is the existence of a file, which also works between processes. Its folder must exist,
// which rewrite sees to before calling with createIfMissing; any failure other than "already
// exists" throws at once without waiting.
void TrackedMutation::withLock(const std::function<void()> &body)
{
    const QByteArray lockFile = QFile::encodeName(m_lockPath);
    const QDeadlineTimer deadline(kLockWaitMs);
    for (;;) {
        // With O_EXCL the open succeeds only for the caller that creates the file, so testing and
        // taking the lock are one step.
        const int fd = ::open(lockFile.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            const auto release = [&] {
                ::close(fd);
                ::unlink(lockFile.constData());
            };
            // The lock must also go when the body throws; otherwise other callers would be held up
            // until the file counts as stale.
            try {
                body();
            } catch (...) {
                release();
                throw;
            }
            release();
            return;
        }
        // Saved at once, as the calls that follow may overwrite errno.
        const int error = errno;
        if (error != EEXIST)
            throw MutationFileError(QStringLiteral("Cannot take the manifest lock %1: %2").arg(m_lockPath, posixText(error)));
        const QFileInfo info(m_lockPath);
        if (info.exists()) {
            const QDateTime modified = info.lastModified();
            // Nothing writes to the lock file once it is made, so its modification time tells when
            // the lock was taken.
            if (modified.isValid() && modified.msecsTo(QDateTime::currentDateTime()) > kStaleLockMs)
                ::unlink(lockFile.constData());
        }
        // Tested after an attempt, so a caller tries at least once before it gives up.
        if (deadline.hasExpired())
            throw TrackedMutationError::lockTimeout();
        QThread::msleep(kLockRetryMs);
    }
}
