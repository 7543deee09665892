#include "ManifestUninstall.h"

#include "DaemonPaths.h"

#include <Platform/AtomicFileWriter.h>

#include <nlohmann/json.hpp>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTextStream>

#include <optional>

namespace {

using json = nlohmann::json;

struct Entry {
    json record;
    bool undo = false;
    QString reason;
};

struct Plan {
    QString id;
    bool removeLocalData = false;
    QList<Entry> entries;
};

QString manifestPath() { return DaemonPaths::home() + QStringLiteral("/install-manifest.json"); }

std::optional<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

QString text(const json &value, const char *key)
{
    const auto it = value.find(key);
    return it != value.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// The reader's own hash of a value: SHA-256 of its compact JSON.
QString hashOf(const json &value)
{
    const std::string compact = value.dump(-1, ' ', false, json::error_handler_t::replace);
    return QString::fromLatin1(QCryptographicHash::hash(QByteArray::fromStdString(compact), QCryptographicHash::Sha256).toHex());
}

QString trimmedLine(const QString &line) { return line.trimmed(); }

bool isTomlFile(const QString &path) { return path.endsWith(QLatin1String(".toml")); }

QStringList tomlLines(const QByteArray &bytes) { return QString::fromUtf8(bytes).split(QLatin1Char('\n')); }

qsizetype tomlRootEnd(const QStringList &lines)
{
    qsizetype end = 0;
    while (end < lines.size() && !trimmedLine(lines[end]).startsWith(QLatin1Char('[')))
        ++end;
    return end;
}

QString tomlKey(const QString &line)
{
    const QString trimmed = trimmedLine(line);
    const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
    return (equals < 0 ? trimmed : trimmed.left(equals)).trimmed();
}

QStringList locatorPath(const QString &locator) { return locator.mid(2).split(QLatin1Char('.')); }

// What is at the record's place now, as a JSON value; none when it is gone.
std::optional<json> currentValue(const json &record)
{
    const QString target = text(record, "target");
    const QString locator = text(record, "locator");
    const std::optional<QByteArray> bytes = readFile(target);
    if (!bytes)
        return std::nullopt;
    if (locator == QLatin1String("$file")) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString decoded = decoder.decode(*bytes);
        return json(decoder.hasError() ? bytes->toBase64().toStdString() : decoded.toStdString());
    }
    if (!locator.startsWith(QLatin1String("$.")))
        return std::nullopt;
    const QStringList path = locatorPath(locator);
    if (isTomlFile(target)) {
        const QStringList lines = tomlLines(*bytes);
        for (qsizetype i = 0; i < tomlRootEnd(lines); ++i) {
            if (tomlKey(lines[i]) == path.join(QLatin1Char('.')))
                return json(lines[i].section(QLatin1Char('='), 1).trimmed().toStdString());
        }
        return std::nullopt;
    }
    const json document = json::parse(bytes->constBegin(), bytes->constEnd(), nullptr, false);
    const json *node = &document;
    for (const QString &key : path) {
        if (!node->is_object() || !node->contains(key.toStdString()))
            return std::nullopt;
        node = &(*node)[key.toStdString()];
    }
    return *node;
}

Plan makePlan(const QByteArray &manifest, const json &records, bool removeLocalData)
{
    Plan plan;
    plan.removeLocalData = removeLocalData;
    plan.id = QString::fromLatin1(
        QCryptographicHash::hash(manifest + (removeLocalData ? "+local" : ""), QCryptographicHash::Sha256).toHex().left(16));
    for (const json &record : records) {
        Entry entry{record, false, {}};
        const std::optional<json> now = currentValue(record);
        const QString recorded = record.contains("after") ? text(record["after"], "hash") : QString();
        if (!now)
            entry.reason = QStringLiteral("no longer there");
        else if (hashOf(*now) != recorded)
            entry.reason = QStringLiteral("changed since Vorlix wrote it");
        else
            entry.undo = true;
        plan.entries.append(entry);
    }
    return plan;
}

json itemOf(const Entry &entry)
{
    const json &r = entry.record;
    const QString id = text(r, "id");
    const QString target = text(r, "target");
    const QString locator = text(r, "locator");
    json item{{"key", (id + QLatin1Char('|') + target + QLatin1Char('|') + locator).toStdString()},
              {"target", target.toStdString()},
              {"locator", locator.toStdString()},
              {"title", (id + QStringLiteral(" in ") + QFileInfo(target).fileName()).toStdString()}};
    item["reason"] = entry.reason.isEmpty() ? json(nullptr) : json(entry.reason.toStdString());
    return item;
}

json planJson(const Plan &plan)
{
    json willRemove = json::array(), retained = json::array();
    for (const Entry &entry : plan.entries)
        (entry.undo ? willRemove : retained).push_back(itemOf(entry));
    return {{"planId", plan.id.toStdString()},
            {"removeLocalData", plan.removeLocalData},
            {"willRemove", willRemove},
            {"retained", retained},
            {"manualTCC", json::array()},
            {"notice", "Only changes recorded in the install manifest are undone."}};
}

bool writeBack(const QString &path, const QByteArray &bytes) { return bool(AtomicFileWriter::write(path, bytes, 0644, 0755)); }

// Puts one recorded change back.
bool undo(const json &record)
{
    const QString target = text(record, "target");
    const QString locator = text(record, "locator");
    const json before = record.value("before", json::object());
    const bool existed = before.value("exists", false);
    const json old = before.value("value", json(nullptr));
    if (locator == QLatin1String("$file")) {
        if (!existed)
            return QFile::remove(target);
        if (!old.is_string())
            return false;  // the old bytes were not text: they stay where they are
        return writeBack(target, QByteArray::fromStdString(old.get<std::string>()));
    }
    const std::optional<QByteArray> bytes = readFile(target);
    if (!bytes)
        return false;
    const QStringList path = locatorPath(locator);
    if (isTomlFile(target)) {
        QStringList lines = tomlLines(*bytes);
        const QString key = path.join(QLatin1Char('.'));
        qsizetype at = -1;
        for (qsizetype i = tomlRootEnd(lines) - 1; i >= 0; --i) {
            if (tomlKey(lines[i]) == key) {
                lines.removeAt(i);
                at = i;
            }
        }
        if (existed && old.is_string())
            lines.insert(at < 0 ? tomlRootEnd(lines) : at, key + QStringLiteral(" = ") + QString::fromStdString(old.get<std::string>()));
        return writeBack(target, lines.join(QLatin1Char('\n')).toUtf8());
    }
    json document = json::parse(bytes->constBegin(), bytes->constEnd(), nullptr, false);
    if (!document.is_object())
        return false;
    json *node = &document;
    for (qsizetype i = 0; i + 1 < path.size(); ++i) {
        const std::string key = path[i].toStdString();
        if (!node->is_object() || !node->contains(key))
            return false;
        node = &(*node)[key];
    }
    const std::string last = path.last().toStdString();
    if (existed)
        (*node)[last] = old;
    else
        node->erase(last);
    return writeBack(target, QByteArray::fromStdString(document.dump(2)));
}

int fail(const QString &message)
{
    QTextStream(stderr) << message << Qt::endl;
    return 1;
}

} // namespace

namespace ManifestUninstall {

int run(const QStringList &arguments)
{
    const bool dryRun = arguments.contains(QStringLiteral("--dry-run"));
    const bool execute = arguments.contains(QStringLiteral("--execute"));
    const bool removeLocalData = arguments.contains(QStringLiteral("--remove-local-data"));
    const qsizetype confirm = arguments.indexOf(QStringLiteral("--confirm"));
    if (dryRun == execute || !arguments.contains(QStringLiteral("--json")) || (execute && (confirm < 0 || confirm + 1 >= arguments.size())))
        return fail(QStringLiteral("usage: vorlix uninstall --dry-run --json | --execute --confirm PLAN --json [--remove-local-data]"));

    const QByteArray manifest = readFile(manifestPath()).value_or(QByteArray());
    json root = manifest.isEmpty() ? json{{"schemaVersion", 1}, {"installId", ""}, {"mutations", json::array()}}
                                   : json::parse(manifest.constBegin(), manifest.constEnd(), nullptr, false);
    if (!root.is_object() || !root.contains("mutations") || !root["mutations"].is_array())
        return fail(QStringLiteral("The install manifest cannot be read."));
    if (root.value("schemaVersion", 0) != 1)
        return fail(QStringLiteral("The install manifest has a schema this tool does not know."));
    const Plan plan = makePlan(manifest, root["mutations"], removeLocalData);
    if (dryRun) {
        QTextStream(stdout) << QString::fromStdString(planJson(plan).dump()) << Qt::endl;
        return 0;
    }
    if (arguments[confirm + 1] != plan.id)
        return fail(QStringLiteral("The uninstall plan changed since it was previewed; preview it again."));

    json kept = json::array();
    int undone = 0;
    for (const Entry &entry : plan.entries) {
        if (entry.undo && undo(entry.record))
            ++undone;
        else
            kept.push_back(entry.record);
    }
    if (kept.empty()) {
        QFile::remove(manifestPath());
    } else {
        root["mutations"] = kept;
        if (!writeBack(manifestPath(), QByteArray::fromStdString(root.dump(2))))
            return fail(QStringLiteral("The install manifest could not be written."));
    }
    const json execution{{"plan", planJson(plan)},
                         {"fullyClean", kept.empty()},
                         {"completion", QStringLiteral("Put back %1 change(s); kept %2.").arg(undone).arg(kept.size()).toStdString()}};
    QTextStream(stdout) << QString::fromStdString(execution.dump()) << Qt::endl;
    return 0;
}

} // namespace ManifestUninstall
