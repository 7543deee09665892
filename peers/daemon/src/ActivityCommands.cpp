#include "ActivityCommands.h"

#include "DaemonPaths.h"

#include <nlohmann/json.hpp>

#include <QFile>
#include <QMap>
#include <QTextStream>

namespace ActivityCommands {

namespace {

const char *const kCounters[] = {"sessions",      "totalActiveMs",    "avgSessionMs",        "panesOpened",
                                 "peakConcurrentPanes", "crewSpawns", "pairingPaired",       "pairingConnected",
                                 "pairingDisconnected", "daemonRestarts"};

nlohmann::json emptyDay(const QString &date)
{
    nlohmann::json day{{"date", date.toStdString()}};
    for (const char *counter : kCounters)
        day[counter] = 0;
    day["activeMsByKind"] = nlohmann::json::object();
    day["featureCounts"] = nlohmann::json::object();
    return day;
}

// A recorded day completed to the full record (missing counters are 0).
std::optional<nlohmann::json> readDay(const nlohmann::json &recorded, QString *error)
{
    if (!recorded.is_object() || !recorded.contains("date") || !recorded["date"].is_string()) {
        *error = QStringLiteral("a day without a date");
        return std::nullopt;
    }
    nlohmann::json day = emptyDay(QString::fromStdString(recorded["date"].get<std::string>()));
    for (const char *counter : kCounters) {
        const auto it = recorded.find(counter);
        if (it == recorded.end())
            continue;
        if (!it->is_number_integer()) {
            *error = QStringLiteral("%1 is not a whole number").arg(QString::fromLatin1(counter));
            return std::nullopt;
        }
        day[counter] = *it;
    }
    for (const char *map : {"activeMsByKind", "featureCounts"}) {
        const auto it = recorded.find(map);
        if (it == recorded.end())
            continue;
        if (!it->is_object()) {
            *error = QStringLiteral("%1 is not an object").arg(QString::fromLatin1(map));
            return std::nullopt;
        }
        for (auto entry = it->begin(); entry != it->end(); ++entry) {
            if (!entry->is_number_integer()) {
                *error = QStringLiteral("%1 holds a value that is not a whole number").arg(QString::fromLatin1(map));
                return std::nullopt;
            }
        }
        day[map] = *it;
    }
    return day;
}

bool recordingEnabledNow()
{
    QFile file(DaemonPaths::diagnosticsFile());
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const nlohmann::json settings = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    if (!settings.is_object() || !settings.contains("recordActivity"))
        return true;
    const nlohmann::json &value = settings["recordActivity"];
    if (value.is_boolean())
        return value.get<bool>();
    // A number is a switch too: 0 is off.
    return !value.is_number() || value.get<double>() != 0;
}

} // namespace

QByteArray summary(const QByteArray *recorded, bool recordingEnabled, const QDate &today, QString *error)
{
    QMap<QString, nlohmann::json> days;
    if (recorded) {
        const nlohmann::json document = nlohmann::json::parse(recorded->toStdString(), nullptr, false);
        if (!document.is_object() || !document.contains("days") || !document["days"].is_array()) {
            *error = QStringLiteral("expected an object with a \"days\" array");
            return {};
        }
        for (const auto &entry : document["days"]) {
            const auto day = readDay(entry, error);
            if (!day)
                return {};
            days.insert(QString::fromStdString((*day)["date"].get<std::string>()), *day);
        }
    }
    const auto dayOf = [&](const QDate &date) {
        const QString key = date.toString(Qt::ISODate);
        return days.contains(key) ? days.value(key) : emptyDay(key);
    };
    nlohmann::json last14 = nlohmann::json::array();
    for (int back = 13; back >= 0; --back)
        last14.push_back(dayOf(today.addDays(-back)));
    const nlohmann::json document{{"today", dayOf(today)}, {"last14Days", last14}, {"recordingEnabled", recordingEnabled}};
    return QByteArray::fromStdString(document.dump()) + '\n';
}

int run(const QStringList &arguments)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (arguments.isEmpty()) {
        err << "usage: vorlix activity summary" << Qt::endl;
        return 64;
    }
    if (arguments != QStringList{QStringLiteral("summary")}) {
        err << "Unknown activity subcommand: " << arguments.join(QLatin1Char(' ')) << Qt::endl;
        return 1;
    }
    QByteArray recorded;
    bool hasRecord = false;
    QFile file(DaemonPaths::activityFile());
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            err << "vorlix: cannot read " << file.fileName() << ": " << file.errorString() << Qt::endl;
            return 1;
        }
        recorded = file.readAll();
        hasRecord = true;
    }
    QString error;
    const QByteArray document =
        summary(hasRecord ? &recorded : nullptr, recordingEnabledNow(), QDate::currentDate(), &error);
    if (document.isEmpty()) {
        err << "vorlix: " << file.fileName() << ": " << error << Qt::endl;
        return 1;
    }
    out << QString::fromUtf8(document) << Qt::flush;
    return 0;
}

} // namespace ActivityCommands
