/*
 * Puts the tmux configuration, its status script and the ~/.tmux.conf link into a home folder and
 * undoes that later from a JSON record on disk. The object itself holds just two paths: each call
 * that changes files or the record starts by reading the record, so another run of the app can
 * undo what this one did. write() notes new folders, moves existing files aside, then writes and
 * links, saving the record ahead of each step. revert() walks the record backwards: created
 * entries, then backups, then folders, and the record itself last.
 */
#include "TmuxConfigInstall.h"

#include <Platform/AtomicFileWriter.h>
#include <Platform/HomeFileWriter.h>
#include <Platform/OutsideFileReader.h>

#include <nlohmann/json.hpp>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// The record is small; the files the setup writes are a few kilobytes.
constexpr int64_t kMaxRecordBytes = 1024 * 1024;
constexpr int64_t kMaxWrittenBytes = 1024 * 1024;

// Reads errno, so it must run right after the failing call, before another system call can
// overwrite the value.
QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// exists() follows links and is false for one that leads nowhere; isSymLink() catches that case,
// since such a link still occupies the name.
bool presentAsEntry(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Checks the type first because get<std::string>() throws on any other; a value that is not a
// string becomes an empty text.
QString text(const nlohmann::json &value) { return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString(); }

// Each pair becomes one object, such as {"path": ..., "sha256": ...}; pairsOf() reads the same
// shape back, so both need the same two key names.
nlohmann::json pairs(const QList<std::pair<QString, QString>> &list, const char *first, const char *second)
{
    nlohmann::json out = nlohmann::json::array();
    for (const auto &[a, b] : list)
        out.push_back({{first, a.toStdString()}, {second, b.toStdString()}});
    return out;
}

QList<std::pair<QString, QString>> pairsOf(const nlohmann::json &value, const char *first, const char *second)
{
    QList<std::pair<QString, QString>> out;
    if (!value.is_array())
        return out;
    // The checks run in this order because value() throws on anything but an object, and a const
    // entry[...] must not be asked for a missing key. A malformed entry is skipped and the others
    // still count.
    for (const auto &entry : value) {
        if (entry.is_object() && entry.value(first, nlohmann::json()).is_string()
            && entry.value(second, nlohmann::json()).is_string())
            out.append({text(entry[first]), text(entry[second])});
    }
    return out;
}

QStringList pathsOf(const nlohmann::json &value)
{
    QStringList out;
    if (!value.is_array())
        return out;
    for (const auto &path : value) {
        if (path.is_string())
            out.append(text(path));
    }
    return out;
}

} // namespace

TmuxConfigInstall::TmuxConfigInstall(QString home, QString recordPath)
    : m_home(std::move(home)), m_recordPath(std::move(recordPath))
{
}

bool TmuxConfigInstall::userConfigExists() const { return QFileInfo::exists(linkPath()); }
bool TmuxConfigInstall::configFileExists() const { return QFileInfo::exists(configPath()); }
bool TmuxConfigInstall::pluginManagerPresent() const { return presentAsEntry(pluginManagerPath()); }

// Keeps one hash per path: a rewrite replaces the hash in place and a first write appends one.
// stillAsWritten() stops at the first entry for a path, so a second one would go unread.
std::optional<QString> TmuxConfigInstall::writeFile(const QString &path, const QByteArray &contents, mode_t mode,
                                                    Record &record) const
{
    // Recorded first, so whatever stands written is known as the setup's;
    // a write that fails leaves the record as it was.
    const Record before = record;
    const QString hash = sha256(contents);
    const auto known = std::find_if(record.written.begin(), record.written.end(),
                                    [&](const auto &entry) { return entry.first == path; });
    if (known == record.written.end())
        record.written.append({path, hash});
    else
        known->second = hash;
    if (auto error = saveRecord(record)) {
        record = before;
        return error;
    }
    // The earlier hash returns to the record in memory and on disk, so an older file that is still
    // in place keeps matching it and revert() can still remove it.
    if (const auto written = HomeFileWriter::write(path, contents, mode); !written) {
        record = before;
        saveRecord(record);
        return written.errorText;
    }
    return std::nullopt;
}

// Renames within the same folder, so the contents are not copied. Nothing at the path counts as
// success and adds no backup entry.
std::optional<QString> TmuxConfigInstall::moveAside(const QString &path, Record &record) const
{
    if (!presentAsEntry(path))
        return std::nullopt;
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
    QString backup = path + QStringLiteral(".vorlix-backup-") + stamp;
    // rename() would silently replace an existing file, so a free name is sought first: if the
    // stamped name is taken, the next tries end in -2, then -3.
    for (int n = 2; presentAsEntry(backup); ++n)
        backup = path + QStringLiteral(".vorlix-backup-") + stamp + QLatin1Char('-') + QString::number(n);
    // The record names the backup before the file moves: a file moved aside
    // is never without the record that brings it back (a full disk fails the
    // record, and then nothing has moved).
    record.backups.append({path, backup});
    if (auto error = saveRecord(record)) {
        record.backups.removeLast();
        return error;
    }
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(backup).constData()) != 0) {
        const QString error = QStringLiteral("%1: %2").arg(path, systemError());
        record.backups.removeLast();
        saveRecord(record);
        return error;
    }
    return std::nullopt;
}

std::optional<QString> TmuxConfigInstall::write(const QByteArray &configuration, const QByteArray &script)
{
    // Continues from the record of an earlier setup, so its backups and created paths are kept and
    // added to.
    Record record = readRecord();
    // The folders this setup makes, outermost first, so an undo can take
    // them away again when nothing else came to live in them; recorded
    // before they are made.
    const QString scripts = QFileInfo(scriptPath()).absolutePath();
    // Climbs from the scripts folder until a folder exists or the home is reached. With an empty
    // home the list becomes .config, .config/tmux, .config/tmux/scripts, because each parent is
    // put in front.
    QStringList missing;
    for (QString folder = scripts; !QFileInfo::exists(folder) && folder.startsWith(m_home + QLatin1Char('/'));
         folder = QFileInfo(folder).absolutePath())
        missing.prepend(folder);
    bool newFolders = false;
    for (const QString &folder : missing) {
        if (!record.folders.contains(folder)) {
            record.folders.append(folder);
            newFolders = true;
        }
    }
    if (newFolders) {
        if (auto error = saveRecord(record))
            return error;
    }
    if (const auto made = AtomicFileWriter::ensureFolder(scripts, 0755); !made)
        return made.errorText;
    // A link that leads nowhere is not a configuration, but it holds the name.
    const QFileInfo link(linkPath());
    // A path already listed as created counts as the setup's own and gets no further backup, so
    // the file that stood there before the first setup remains the one to bring back.
    for (const QString &path : {configPath(), scriptPath()}) {
        if (!record.created.contains(path)) {
            if (auto error = moveAside(path, record))
                return error;
        }
    }
    if (link.isSymLink() && !link.exists()) {
        if (auto error = moveAside(linkPath(), record))
            return error;
    }
    // Listed only once the moves have succeeded. Were a path listed before its move failed, the
    // next write() would take the user's file for the setup's own and overwrite it without a
    // backup.
    for (const QString &path : {configPath(), scriptPath()}) {
        if (!record.created.contains(path))
            record.created.append(path);
    }
    if (auto error = saveRecord(record))
        return error;
    if (auto error = writeFile(configPath(), configuration, 0644, record))
        return error;
    // The configuration's status line starts the script by its path, so it needs the execute bits.
    if (auto error = writeFile(scriptPath(), script, 0755, record))
        return error;
    // The link too is recorded before it is made (the undo removes only a
    // link that leads to the configuration).
    if (!record.created.contains(linkPath()))
        record.created.append(linkPath());
    if (auto error = saveRecord(record))
        return error;
    // symlink() does not replace anything: if ~/.tmux.conf is still taken, this ends with an error
    // and the existing entry stays as it is.
    if (::symlink(QFile::encodeName(configPath()).constData(), QFile::encodeName(linkPath()).constData()) != 0)
        return QStringLiteral("%1: %2").arg(linkPath(), systemError());
    return std::nullopt;
}

// Moves nothing aside and leaves the created list alone; it relies on an earlier write() for both.
// The new hash goes into the record, so revert() recognises the new contents as the setup's.
std::optional<QString> TmuxConfigInstall::rewriteConfiguration(const QByteArray &configuration)
{
    Record record = readRecord();
    return writeFile(configPath(), configuration, 0644, record);
}

std::optional<QString> TmuxConfigInstall::recordPluginManager(bool cloned)
{
    Record record = readRecord();
    // The record already says what is asked, listed and cloned or neither, so nothing is saved.
    // This also keeps the path from being listed twice.
    if (record.created.contains(pluginManagerPath()) == cloned)
        return std::nullopt;
    if (cloned)
        record.created.append(pluginManagerPath());
    else
        record.created.removeAll(pluginManagerPath());
    return saveRecord(record);
}

// Looks only at whether the record file exists. revert() deletes that file last, so an undo that
// stopped halfway can be started again.
bool TmuxConfigInstall::canRevert() const
{
    return QFileInfo::exists(m_recordPath);
}

// Compares the file's present hash with the recorded one. A path without a recorded hash, or a
// file that cannot be read, counts as changed and is therefore kept.
bool TmuxConfigInstall::stillAsWritten(const QString &path, const Record &record)
{
    for (const auto &[file, hash] : record.written) {
        if (file != path)
            continue;
        // A link put in its place, or a pipe, is the user's.
        const OutsideFileReader::Result now =
            OutsideFileReader::readNow(path, kMaxWrittenBytes, OutsideFileReader::Links::Refuse);
        return now.ok() && sha256(now.bytes) == hash;
    }
    return false;
}

// Can be repeated after an error: created entries that are already gone and backups already put
// back are passed over. Created files go first, because a backup returns only to a free place.
TmuxConfigInstall::Reverted TmuxConfigInstall::revert()
{
    Reverted outcome;
    const Record record = readRecord();
    for (auto it = record.created.crbegin(); it != record.created.crend(); ++it) {
        const QString &path = *it;
        const QFileInfo info(path);
        if (path == linkPath()) {
            // Only the link the setup made; a file the user put there since stays.
            if (info.isSymLink() && info.symLinkTarget() == configPath() && !QFile::remove(path)) {
                outcome.error = QStringLiteral("%1: could not remove the link").arg(path);
                return outcome;
            }
        } else if (path == pluginManagerPath()) {
            // Contents are not compared here, since no hashes are recorded for the clone: the
            // whole folder goes. A link or a plain file at this path is left alone.
            if (info.isDir() && !info.isSymLink() && !QDir(path).removeRecursively()) {
                outcome.error = QStringLiteral("%1: could not remove the folder").arg(path);
                return outcome;
            }
        } else if (presentAsEntry(path)) {
            // A changed file does not stop the undo; it is reported, and by still holding its
            // place it also keeps its backup from returning below.
            if (!stillAsWritten(path, record)) {
                outcome.keptChanged.append(path);
                continue;
            }
            if (!QFile::remove(path)) {
                outcome.error = QStringLiteral("%1: could not remove it").arg(path);
                return outcome;
            }
        }
    }
    // Newest first: if one path has two backups, the later one takes the place and the earlier one
    // is then listed in backupsLeft.
    for (auto it = record.backups.crbegin(); it != record.backups.crend(); ++it) {
        const auto &[original, backup] = *it;
        // The record names a backup before the file is moved, so an entry may have no file behind
        // it.
        if (!presentAsEntry(backup))
            continue;
        // rename() would overwrite whatever stands here, so an occupied place has to be ruled out
        // first.
        if (presentAsEntry(original)) {
            outcome.backupsLeft.append(backup);
            continue;
        }
        if (::rename(QFile::encodeName(backup).constData(), QFile::encodeName(original).constData()) != 0) {
            outcome.error = QStringLiteral("%1: %2").arg(original, systemError());
            return outcome;
        }
    }
    // Innermost first; a folder that holds anything stays.
    for (auto it = record.folders.crbegin(); it != record.folders.crend(); ++it)
        ::rmdir(QFile::encodeName(*it).constData());
    // Removed only after the steps above, because until then it is the sole list of what remains
    // to be undone.
    if (QFileInfo::exists(m_recordPath) && !QFile::remove(m_recordPath))
        outcome.error = QStringLiteral("%1: could not remove the record").arg(m_recordPath);
    return outcome;
}

// A record that cannot be read, or is not a JSON object, gives an empty Record and no error.
TmuxConfigInstall::Record TmuxConfigInstall::readRecord() const
{
    Record record;
    const OutsideFileReader::Result read =
        OutsideFileReader::readNow(m_recordPath, kMaxRecordBytes, OutsideFileReader::Links::Refuse);
    if (!read.ok())
        return record;
    // With exceptions turned off, broken JSON yields a discarded value, which the is_object()
    // check below turns away.
    const nlohmann::json value = nlohmann::json::parse(read.bytes.constBegin(), read.bytes.constEnd(), nullptr, false);
    if (!value.is_object())
        return record;
    // A missing key gives null, which pathsOf() and pairsOf() turn into an empty list.
    record.created = pathsOf(value.value("created", nlohmann::json()));
    record.folders = pathsOf(value.value("folders", nlohmann::json()));
    record.written = pairsOf(value.value("written", nlohmann::json()), "path", "sha256");
    record.backups = pairsOf(value.value("backups", nlohmann::json()), "path", "backup");
    return record;
}

// Writes the whole record anew each time, under the key names readRecord() looks up; a change to
// one must be made in both.
std::optional<QString> TmuxConfigInstall::saveRecord(const Record &record) const
{
    nlohmann::json created = nlohmann::json::array();
    for (const QString &path : record.created)
        created.push_back(path.toStdString());
    nlohmann::json folders = nlohmann::json::array();
    for (const QString &path : record.folders)
        folders.push_back(path.toStdString());
    const nlohmann::json value{{"created", created},
                               {"folders", folders},
                               {"written", pairs(record.written, "path", "sha256")},
                               {"backups", pairs(record.backups, "path", "backup")}};
    if (const auto written = AtomicFileWriter::write(m_recordPath, QByteArray::fromStdString(value.dump(2)), 0600, 0700);
        !written)
        return written.errorText;
    return std::nullopt;
}
