#include "ManifestUninstall.h"

#include "DaemonPaths.h"
#include "ServiceLabel.h"
#include "ServiceManager.h"

#include <Platform/AtomicFileWriter.h>
#include <Platform/HomeFileWriter.h>
#include <Platform/OutsideFileReader.h>
#include <WireCore/FileValueEdit.h>

#include <nlohmann/json.hpp>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QTextStream>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <tuple>

namespace ManifestUninstall {
namespace {

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

constexpr int kFailed = 1;
constexpr int kUnknownPlan = 2;
constexpr int kChangedSincePreview = 3;
constexpr int kStopped = 4;
constexpr int kUsage = 64;

// The home's own data that only goes with --remove-local-data.
struct LocalData {
    const char *key;
    const char *relative;
    const char *title;
};
constexpr LocalData kLocalData[] = {
    {"pairing-token", "daemon/.env", "Pairing token"},
    {"control-token", "daemon/control-token.env", "Daemon control token"},
    {"pane-images", "daemon/images", "Images sent to agents"},
    {"diagnostics", "diagnostics.json", "Diagnostics settings"},
    {"activity", "daemon/activity.json", "Recorded activity"},
    {"daemon-log", "daemon/daemon.log", "Daemon log"},
    {"tool-log", "daemon/tool.log", "Tool log"},
};
constexpr const char *kLocalTarget = "local-data";
// What the uninstall leaves on the computer: the app, this tool, its service.
constexpr const char *kRuntimeTarget = "runtime";
// The largest file the tool reads: an edited agent file, the manifest, a plan.
constexpr int64_t kMaxFileBytes = 16 * 1024 * 1024;
// A file's backup beside it holds the file as it was before the first edit.
constexpr char kBackupSuffix[] = ".vorlix-backup";
// The daemon's systemd user unit, as `daemon install-service --at-login` records it.
constexpr char kServiceUnitId[] = "daemon-service-unit";
// How a plan puts a whole file back: from its backup (or away, when the
// app made it), or not at all, its values going back one by one.
constexpr char kWhole[] = "whole";
constexpr char kValues[] = "values";

QString manifestPath() { return DaemonPaths::home() + QStringLiteral("/install-manifest.json"); }
QString lockPath() { return DaemonPaths::home() + QStringLiteral("/install-manifest.lock"); }
QString uninstallFolder() { return DaemonPaths::home() + QStringLiteral("/uninstall"); }
QString planFile(const QString &id) { return uninstallFolder() + QStringLiteral("/plans/") + id + QStringLiteral(".json"); }
QString journalFile(const QString &id) { return uninstallFolder() + QStringLiteral("/journal-") + id + QStringLiteral(".json"); }

// A file the user edits (one the app changed): a link there leads to it.
std::optional<QByteArray> readUserFile(const QString &path)
{
    OutsideFileReader::Result read = OutsideFileReader::readNow(path, kMaxFileBytes, OutsideFileReader::Links::Follow);
    return read.ok() ? std::optional<QByteArray>(std::move(read.bytes)) : std::nullopt;
}

// One of the home's own files (the manifest, a plan, a journal, the hook).
std::optional<QByteArray> readOwnFile(const QString &path)
{
    OutsideFileReader::Result read = OutsideFileReader::readNow(path, kMaxFileBytes, OutsideFileReader::Links::Refuse);
    return read.ok() ? std::optional<QByteArray>(std::move(read.bytes)) : std::nullopt;
}

std::optional<json> readJson(const QString &path)
{
    const std::optional<QByteArray> bytes = readOwnFile(path);
    if (!bytes)
        return std::nullopt;
    json value = json::parse(bytes->constBegin(), bytes->constEnd(), nullptr, false);
    return value.is_discarded() ? std::nullopt : std::optional<json>(std::move(value));
}

QString text(const json &value, const char *key)
{
    const auto it = value.find(key);
    return it != value.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

int fail(int status, const QString &message)
{
    QTextStream(stderr) << message << Qt::endl;
    return status;
}

void print(const json &value) { QTextStream(stdout) << QString::fromStdString(value.dump()) << Qt::endl; }

// A file of the user's put back: through its links, keeping its mode and owner.
bool writeBack(const QString &path, const QByteArray &bytes)
{
    return bool(HomeFileWriter::write(path, bytes));
}

bool writeOwn(const QString &path, const json &value)
{
    return bool(AtomicFileWriter::write(path, QByteArray::fromStdString(value.dump()), 0600, 0700));
}

// ---- The manifest ----------------------------------------------------------

bool isRecord(const json &r)
{
    const auto isText = [&](const char *key) { return r.contains(key) && r[key].is_string(); };
    return r.is_object() && isText("id") && isText("target") && isText("locator") && r.contains("before")
        && r["before"].is_object() && r["before"].contains("exists") && r["before"]["exists"].is_boolean()
        && r["before"].contains("value") && r.contains("after") && r["after"].is_object() && r["after"].contains("value")
        && r["after"].contains("hash") && r["after"]["hash"].is_string();
}

// The manifest as the app wrote it; no file reads as one without records.
std::optional<json> readManifest(QString *why)
{
    const std::optional<QByteArray> bytes = readOwnFile(manifestPath());
    if (!bytes) {
        if (!QFileInfo::exists(manifestPath()))
            return json{{"schemaVersion", 1}, {"installId", ""}, {"mutations", json::array()}};
        *why = QStringLiteral("The install manifest cannot be read.");
        return std::nullopt;
    }
    json root = json::parse(bytes->constBegin(), bytes->constEnd(), nullptr, false);
    if (!root.is_object() || !root.contains("mutations") || !root["mutations"].is_array()) {
        *why = QStringLiteral("The install manifest cannot be read.");
        return std::nullopt;
    }
    if (root.value("schemaVersion", json()) != 1 || text(root, "installId").isEmpty()) {
        *why = QStringLiteral("The install manifest has a schema this tool does not know.");
        return std::nullopt;
    }
    for (const json &record : root["mutations"]) {
        if (!isRecord(record)) {
            *why = QStringLiteral("The install manifest holds a record this tool cannot read.");
            return std::nullopt;
        }
    }
    return root;
}

QString keyOf(const json &record)
{
    return text(record, "id") + QLatin1Char('|') + text(record, "target") + QLatin1Char('|') + text(record, "locator");
}

// Holds the manifest's lock file (the app's protocol: exclusive creation,
// stale after 30 s) around `body`; false when it cannot be had within 2 s.
bool withManifestLock(const std::function<bool()> &body)
{
    const QByteArray lock = QFile::encodeName(lockPath());
    const QDateTime deadline = QDateTime::currentDateTimeUtc().addMSecs(2000);
    for (;;) {
        const int fd = ::open(lock.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            const bool ok = body();
            ::close(fd);
            ::unlink(lock.constData());
            return ok;
        }
        if (errno != EEXIST)
            return false;
        const QFileInfo held(lockPath());
        if (held.exists() && held.lastModified().secsTo(QDateTime::currentDateTime()) > 30)
            QFile::remove(lockPath());
        if (QDateTime::currentDateTimeUtc() >= deadline)
            return false;
        QThread::msleep(10);
    }
}

// Takes the record of `key` out of the manifest; the file goes with the last one.
bool dropRecord(const QString &key)
{
    return withManifestLock([&] {
        QString why;
        std::optional<json> root = readManifest(&why);
        if (!root)
            return false;
        json kept = json::array();
        for (const json &record : (*root)["mutations"])
            if (keyOf(record) != key)
                kept.push_back(record);
        if (kept.empty())
            return !QFileInfo::exists(manifestPath()) || QFile::remove(manifestPath());
        (*root)["mutations"] = kept;
        return bool(AtomicFileWriter::write(manifestPath(), QByteArray::fromStdString(root->dump(2)), 0600, 0700));
    });
}

// ---- Values in the edited files ------------------------------------------

// The reader's own hash of a value: SHA-256 of its compact JSON.
QString hashOf(const json &value)
{
    const std::string compact = value.dump(-1, ' ', false, json::error_handler_t::replace);
    return QString::fromLatin1(QCryptographicHash::hash(QByteArray::fromStdString(compact), QCryptographicHash::Sha256).toHex());
}

// A whole file's bytes as a "$file" record holds them: its text, or its
// Base64 when the bytes are not UTF-8.
json fileText(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder.decode(bytes);
    return decoder.hasError() ? json(bytes.toBase64().toStdString()) : json(decoded.toStdString());
}

bool isFolderRecord(const json &record) { return text(record, "locator") == QLatin1String("$dir"); }
bool isFileRecord(const json &record) { return text(record, "locator") == QLatin1String("$file"); }

// What is at the record's place now, as a JSON value; none when it is gone.
std::optional<json> currentValue(const json &record)
{
    const QString target = text(record, "target");
    const QString locator = text(record, "locator");
    if (locator == QLatin1String("$dir")) {
        const QFileInfo folder(target);
        return folder.isDir() && !folder.isSymLink() ? std::optional<json>(json(true)) : std::nullopt;
    }
    const std::optional<QByteArray> bytes = readUserFile(target);
    if (!bytes)
        return std::nullopt;
    if (locator == QLatin1String("$file"))
        return fileText(*bytes);
    return FileValueEdit::valueAt(*bytes, locator, FileValueEdit::isToml(target));
}

enum class Place { AsWritten, PutBack, Changed };

// Where a planned record stands, its value being `now`: still as the app
// wrote it, already back as it was before (a resumed run), or changed by
// someone else.
Place placeOf(const json &record, const std::optional<json> &now)
{
    if (now && hashOf(*now) == text(record["after"], "hash"))
        return Place::AsWritten;
    const json &before = record["before"];
    const bool putBack = before["exists"].get<bool>() ? now && hashOf(*now) == hashOf(before["value"]) : !now;
    return putBack ? Place::PutBack : Place::Changed;
}

Place placeOf(const json &record) { return placeOf(record, currentValue(record)); }

// The bytes of a file the plan saved with the hash they had, while they still have it.
std::optional<QByteArray> sameBytes(const json &record, const char *pathKey, const char *hashKey)
{
    const QString path = text(record, pathKey);
    if (path.isEmpty())
        return std::nullopt;
    const std::optional<QByteArray> bytes = readUserFile(path);
    return bytes && hashOf(fileText(*bytes)) == text(record, hashKey) ? bytes : std::nullopt;
}

// Puts one recorded change back; the reason when it cannot.
std::optional<QString> undo(const json &record)
{
    const QString target = text(record, "target");
    const QString locator = text(record, "locator");
    const bool existed = record["before"]["exists"].get<bool>();
    const json &old = record["before"]["value"];
    const QString noWrite = QStringLiteral("No write access to %1").arg(target);
    if (locator == QLatin1String("$file")) {
        if (text(record, "restore") == QLatin1String(kWhole) && existed) {
            // The file as it was before the first edit, from its backup.
            const std::optional<QByteArray> earlier = sameBytes(record, "backup", "backupHash");
            if (!earlier)
                return QStringLiteral("%1 changed after the preview; stopped safely.").arg(target + QLatin1String(kBackupSuffix));
            return writeBack(target, *earlier) ? std::nullopt : std::optional<QString>(noWrite);
        }
        if (!existed)
            return QFile::remove(target) ? std::nullopt : std::optional<QString>(noWrite);
        if (!old.is_string())
            return QStringLiteral("%1: its earlier content was not kept").arg(target);
        return writeBack(target, QByteArray::fromStdString(old.get<std::string>())) ? std::nullopt
                                                                                   : std::optional<QString>(noWrite);
    }
    const std::optional<QByteArray> bytes = readUserFile(target);
    if (!bytes)
        return noWrite;
    const FileValueEdit::Result result = FileValueEdit::putBack(
        *bytes, locator, FileValueEdit::isToml(target), existed ? std::optional<json>(old) : std::nullopt,
        sameBytes(record, "earlier", "earlierHash"));
    switch (result.problem) {
    case FileValueEdit::Problem::None:
        return writeBack(target, result.bytes) ? std::nullopt : std::optional<QString>(noWrite);
    case FileValueEdit::Problem::NotToml:
        return QStringLiteral("%1 is not TOML any more; it was left as it is").arg(target);
    case FileValueEdit::Problem::NotJsonObject:
        return QStringLiteral("%1 is not a JSON object any more; it was left as it is").arg(target);
    case FileValueEdit::Problem::LayoutChanged:
        return QStringLiteral("%1 changed its layout; it was left as it is").arg(target);
    case FileValueEdit::Problem::CannotPlace:
        break;
    }
    return QStringLiteral("%1: the earlier value cannot be put back safely; it was left as it is").arg(target);
}

// ---- Plans -----------------------------------------------------------------

json item(const QString &key, const QString &target, const QString &locator, const QString &title, const char *reason = nullptr)
{
    return {{"key", key.toStdString()},
            {"target", target.toStdString()},
            {"locator", locator.toStdString()},
            {"title", title.toStdString()},
            {"reason", reason ? json(reason) : json(nullptr)}};
}

json recordItem(const json &record, const char *reason = nullptr)
{
    const QString target = text(record, "target");
    QString title = text(record, "id") + QStringLiteral(" in ") + QFileInfo(target).fileName();
    if (isFolderRecord(record))
        title = QStringLiteral("Folder ") + QFileInfo(target).fileName() + QStringLiteral(" (when empty)");
    else if (text(record, "restore") == QLatin1String(kWhole))
        title = QFileInfo(target).fileName() + (record["before"]["exists"].get<bool>()
                                                    ? QStringLiteral(": as it was before Vorlix changed it, from its backup")
                                                    : QStringLiteral(": made by Vorlix, removed"));
    else if (text(record, "restore") == QLatin1String(kValues))
        title = QFileInfo(target).fileName() + QStringLiteral(": your later changes kept, Vorlix's values put back");
    return item(keyOf(record), target, text(record, "locator"), title, reason);
}

// What stays installed whatever the plan: the app and this tool (it runs
// from the one, and the other runs the daemon), each listed while it is
// there; and the daemon's systemd user unit while it is there and no record
// of the manifest takes it away (one written before the unit was recorded),
// with the commands that remove it.
json runtimeItems(const QStringList &recordedTargets)
{
    struct Runtime {
        const char *key;
        QString path;
        const char *title;
        const char *reason;
    };
    const QString appImage = QDir::homePath() + QStringLiteral("/Applications/VorlixDesktop.AppImage");
    const QString unit = ServiceLabel::unitPath(ServiceLabel::current());
    const Runtime runtime[] = {
        {"app", appImage, "Vorlix Desktop app",
         "Not removed by the uninstall: quit the app, then delete the file."},
        {"tool", DaemonPaths::home() + QStringLiteral("/bin"), "Vorlix daemon and its command-line tool",
         "Not removed by the uninstall: delete the folder once the daemon is stopped."},
        {"service", unit, "Vorlix daemon's systemd user service",
         "Not removed by the uninstall: run \"systemctl --user disable --now <unit>\", then delete the file."},
    };
    json items = json::array();
    for (const Runtime &entry : runtime) {
        const QFileInfo info(entry.path);
        if ((!info.exists() && !info.isSymLink()) || recordedTargets.contains(ServiceLabel::lexicallyNormalized(entry.path)))
            continue;
        QString reason = QString::fromLatin1(entry.reason);
        reason.replace(QLatin1String("<unit>"), info.fileName());
        items.push_back(item(QStringLiteral("runtime:") + QLatin1String(entry.key), QLatin1String(kRuntimeTarget),
                             entry.path, QLatin1String(entry.title)));
        items.back()["reason"] = reason.toStdString();
    }
    return items;
}

QStringList targetsOf(const json &records)
{
    QStringList targets;
    for (const json &record : records)
        targets << text(record, "target");
    return targets;
}

// A file's backup ("<file>.vorlix-backup"): the file it backs up, else none.
std::optional<QString> backedUpFile(const json &record)
{
    const QString target = text(record, "target");
    if (!isFileRecord(record) || !target.endsWith(QLatin1String(kBackupSuffix)))
        return std::nullopt;
    return target.chopped(int(qstrlen(kBackupSuffix)));
}

// The order of the execution: each file's whole record before its values
// (a whole file from its backup before the backup goes), folders last,
// the innermost first.
void sortForExecution(json &items)
{
    const auto rank = [](const json &entry) {
        const QString locator = text(entry, "locator");
        return std::tuple{locator == QLatin1String("$dir") ? 1 : 0,
                          locator == QLatin1String("$dir") ? QString() : text(entry, "target"),
                          locator == QLatin1String("$dir") ? text(entry, "target").size() : qsizetype(0),
                          locator == QLatin1String("$file") ? 0 : 1, locator, text(entry, "key")};
    };
    std::stable_sort(items.begin(), items.end(), [&](const json &a, const json &b) {
        const auto ra = rank(a);
        const auto rb = rank(b);
        if (std::get<0>(ra) != std::get<0>(rb))
            return std::get<0>(ra) < std::get<0>(rb);
        if (std::get<0>(ra) == 1)
            return std::get<2>(ra) > std::get<2>(rb);
        return ra < rb;
    });
}

int dryRun(bool removeLocalData)
{
    QString why;
    const std::optional<json> manifest = readManifest(&why);
    if (!manifest)
        return fail(kFailed, why);
    const json &all = (*manifest)["mutations"];
    QHash<QString, QList<const json *>> byTarget;
    for (const json &record : all)
        byTarget[text(record, "target")].append(&record);
    // A file's backup, recorded and still as it was made.
    const auto intactBackup = [&](const QString &target) -> const json * {
        for (const json *saved : byTarget.value(target + QLatin1String(kBackupSuffix)))
            if (isFileRecord(*saved) && placeOf(*saved) == Place::AsWritten)
                return saved;
        return nullptr;
    };
    // A file with recorded values and a whole-file record goes back whole
    // when it is still exactly as written and its backup as made (or the app
    // made it); else its values go back one by one, the user's changes kept.
    QHash<QString, json> wholes;
    for (const json &record : all) {
        if (!isFileRecord(record))
            continue;
        const QString target = text(record, "target");
        const QList<const json *> &own = byTarget[target];
        const bool hasValues = std::any_of(own.begin(), own.end(), [](const json *other) {
            return text(*other, "locator").startsWith(QLatin1String("$."));
        });
        if (!hasValues)
            continue;
        json planned = record;
        planned["restore"] = kValues;
        if (placeOf(record) == Place::AsWritten) {
            if (!record["before"]["exists"].get<bool>()) {
                planned["restore"] = kWhole;
            } else if (const json *saved = intactBackup(target)) {
                planned["restore"] = kWhole;
                planned["backup"] = text(*saved, "target").toStdString();
                planned["backupHash"] = text((*saved)["after"], "hash").toStdString();
            }
        }
        wholes[target] = planned;
    }
    // The earlier lines of a TOML key come from the file's backup, while it is as made.
    const auto withEarlier = [&](json record) {
        if (const json *saved = intactBackup(text(record, "target"))) {
            record["earlier"] = text(*saved, "target").toStdString();
            record["earlierHash"] = text((*saved)["after"], "hash").toStdString();
        }
        return record;
    };

    json willRemove = json::array(), retained = json::array(), records = json::object();
    const auto remove = [&](const json &record) {
        willRemove.push_back(recordItem(record));
        records[keyOf(record).toStdString()] = record;
    };
    for (const json &record : all) {
        const QString target = text(record, "target");
        const std::optional<json> now = currentValue(record);
        const Place place = placeOf(record, now);
        const json &before = record["before"];
        if (isFolderRecord(record)) {
            remove(record);
        } else if (wholes.contains(target) && isFileRecord(record)) {
            remove(wholes[target]);
        } else if (const std::optional<QString> backedUp = backedUpFile(record)) {
            // A backup goes only once its bytes are back in its file.
            const json restore = wholes.value(*backedUp, json::object());
            if (text(restore, "restore") == QLatin1String(kWhole) && restore["before"]["exists"].get<bool>())
                remove(record);
            else
                retained.push_back(recordItem(record, "Kept: it holds the file as it was before Vorlix first changed it"));
        } else if (place == Place::PutBack) {
            remove(record);
        } else if (!now) {
            retained.push_back(recordItem(record, "No longer there"));
        } else if (place == Place::Changed) {
            json kept = recordItem(record, "Changed since Vorlix wrote it");
            // The unit changed by hand is left as it is; the commands that take it away are named.
            if (text(record, "id") == QLatin1String(kServiceUnitId))
                kept["reason"] = QStringLiteral("Changed since Vorlix wrote it: run \"systemctl --user disable --now %1\", "
                                                "then delete the file.")
                                     .arg(QFileInfo(target).fileName())
                                     .toStdString();
            retained.push_back(std::move(kept));
        } else if (isFileRecord(record) && before["exists"].get<bool>() && !before["value"].is_string()) {
            retained.push_back(recordItem(record, "Its earlier content was not kept"));
        } else {
            remove(text(record, "locator").startsWith(QLatin1String("$.")) ? withEarlier(record) : record);
        }
    }
    sortForExecution(willRemove);
    if (removeLocalData) {
        for (const LocalData &data : kLocalData) {
            const QString path = DaemonPaths::home() + QLatin1Char('/') + QLatin1String(data.relative);
            if (QFileInfo::exists(path))
                willRemove.push_back(item(QStringLiteral("local-data:") + QLatin1String(data.key), QLatin1String(kLocalTarget),
                                          path, QLatin1String(data.title)));
        }
    }
    for (json &runtime : runtimeItems(targetsOf(all)))
        retained.push_back(std::move(runtime));
    json plan{{"removeLocalData", removeLocalData},
              {"willRemove", willRemove},
              {"retained", retained},
              {"manualTCC", json::array()},
              {"notice", "Only the items under willRemove are changed; retained items stay as they are."}};
    // A fresh id for every preview, so a journal only ever belongs to one.
    const QByteArray seed = QByteArray::fromStdString(plan.dump() + records.dump())
        + QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + QByteArray::number(qint64(::getpid()));
    plan["planId"] = QCryptographicHash::hash(seed, QCryptographicHash::Sha256).toHex().left(16).toStdString();
    const QString id = text(plan, "planId");
    if (!writeOwn(planFile(id), json{{"plan", plan}, {"records", records}}))
        return fail(kFailed, QStringLiteral("No write access to %1").arg(uninstallFolder()));
    print(plan);
    return 0;
}

// Removes one local-data file or folder; gone already counts as done.
bool removeLocal(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    return info.isDir() && !info.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
}

// The test hook: the number of items after which this run stops, once.
int takeStopAfter()
{
    const QString hook = uninstallFolder() + QStringLiteral("/stop-after");
    const std::optional<QByteArray> bytes = readOwnFile(hook);
    if (!bytes)
        return -1;
    QFile::remove(hook);
    bool ok = false;
    const int count = bytes->trimmed().toInt(&ok);
    return ok ? count : -1;
}

int execute(const QString &id, bool removeLocalData)
{
    const std::optional<json> saved = id.contains(QLatin1Char('/')) ? std::nullopt : readJson(planFile(id));
    if (!saved || !saved->is_object() || !saved->value("plan", json()).is_object())
        return fail(kUnknownPlan, QStringLiteral("Unknown plan %1. Preview the uninstall first.").arg(id));
    const json &plan = (*saved)["plan"];
    const json records = saved->value("records", json::object());
    if (plan.value("removeLocalData", false) != removeLocalData)
        return fail(kUnknownPlan, QStringLiteral("The local-data choice differs from plan %1. Preview the uninstall again.").arg(id));

    json journal = readJson(journalFile(id)).value_or(json::object());
    if (!journal.value("done", json()).is_array())
        journal["done"] = json::array();
    const auto done = [&](const std::string &key) {
        return std::find(journal["done"].begin(), journal["done"].end(), key) != journal["done"].end();
    };
    const int stopAfter = takeStopAfter();
    int finishedNow = 0;
    QStringList keptFolders;
    for (const json &entry : plan.value("willRemove", json::array())) {
        const std::string key = entry.value("key", "");
        if (done(key))
            continue;
        if (finishedNow == stopAfter)
            return fail(kStopped, QStringLiteral("Stopped after %1 item(s). Run the same plan again to resume.").arg(finishedNow));
        if (text(entry, "target") == QLatin1String(kLocalTarget)) {
            if (!removeLocal(text(entry, "locator")))
                return fail(kFailed, QStringLiteral("No write access to %1").arg(text(entry, "locator")));
        } else {
            const json record = records.value(key, json());
            if (!isRecord(record))
                return fail(kUnknownPlan, QStringLiteral("Plan %1 is damaged. Preview the uninstall again.").arg(id));
            const QString target = text(record, "target");
            if (isFolderRecord(record)) {
                // A folder the app made goes once empty; one that holds
                // other files now stays, and the end says so.
                if (QFileInfo(target).isDir() && !QDir().rmdir(target))
                    keptFolders << target;
            } else if (text(record, "restore") == QLatin1String(kValues)) {
                // Nothing of the file by itself: its values go back one by one.
            } else if (text(record, "id") == QLatin1String(kServiceUnitId)) {
                // The unit is disabled and stopped before it goes; the daemon
                // stays under its own supervisor while it ran.
                QString message;
                if (ServiceManager::removeService(&message) != 0)
                    return fail(kFailed, message);
            } else {
                const Place place = placeOf(record);
                if (place == Place::Changed)
                    return fail(kChangedSincePreview, QStringLiteral("%1 changed after the preview; stopped safely.").arg(target));
                if (place == Place::AsWritten) {
                    if (const std::optional<QString> problem = undo(record))
                        return fail(kFailed, *problem);
                }
            }
            if (!dropRecord(QString::fromStdString(key)))
                return fail(kFailed, QStringLiteral("The install manifest could not be updated."));
        }
        journal["done"].push_back(key);
        if (!writeOwn(journalFile(id), journal))
            return fail(kFailed, QStringLiteral("No write access to %1").arg(uninstallFolder()));
        ++finishedNow;
    }
    QString why;
    const std::optional<json> left = readManifest(&why);
    const bool recordsLeft = !left || !(*left)["mutations"].empty();
    // Said exactly: what went, and what is still on this computer and where.
    const size_t removed = plan.value("willRemove", json::array()).size();
    QStringList remaining;
    for (const json &kept : plan.value("retained", json::array())) {
        if (text(kept, "target") != QLatin1String(kRuntimeTarget))
            remaining << QStringLiteral("%1 (%2)").arg(text(kept, "title"), text(kept, "target"));
    }
    for (const QString &folder : keptFolders)
        remaining << QStringLiteral("Folder %1, which holds files that are not Vorlix's (%2)").arg(QFileInfo(folder).fileName(), folder);
    for (const json &runtime : runtimeItems(left ? targetsOf((*left)["mutations"]) : QStringList()))
        remaining << QStringLiteral("%1 (%2)").arg(text(runtime, "title"), text(runtime, "locator"));
    const bool fullyClean = remaining.isEmpty() && !recordsLeft;
    QString completion = QStringLiteral("Removed %1 item(s).").arg(removed);
    if (!remaining.isEmpty())
        completion += QStringLiteral(" Still on this computer: %1.").arg(remaining.join(QStringLiteral("; ")));
    else if (recordsLeft)
        completion += QStringLiteral(" Some recorded changes are still in the install manifest.");
    print(json{{"plan", plan}, {"fullyClean", fullyClean}, {"completion", completion.toStdString()}});
    return 0;
}

} // namespace

int run(const QStringList &arguments)
{
    if (const QString problem = DaemonPaths::homeProblem(); !problem.isEmpty())
        return fail(kFailed, problem);
    const bool removeLocalData = arguments.endsWith(QStringLiteral("--remove-local-data"));
    const QStringList a = removeLocalData ? arguments.mid(0, arguments.size() - 1) : arguments;
    if (a == QStringList{QStringLiteral("--dry-run"), QStringLiteral("--json")})
        return dryRun(removeLocalData);
    if (a.size() == 4 && a[0] == QLatin1String("--execute") && a[1] == QLatin1String("--confirm")
        && a[3] == QLatin1String("--json"))
        return execute(a[2], removeLocalData);
    return fail(kUsage, QStringLiteral("usage: vorlix uninstall --dry-run --json [--remove-local-data]\n"
                                       "       vorlix uninstall --execute --confirm PLAN_ID --json [--remove-local-data]"));
}

} // namespace ManifestUninstall
