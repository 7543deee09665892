/*
 * Turns the recorded activity file into the summary document and prints it. run() checks the
 * arguments, reads the file's bytes and passes them with the recording switch and today's date to
 * summary(), which does no file access itself. The checks on the file's content are those of
 * ActivityFile, so the tool and the writer accept the same records.
 */
#include "ActivityCommands.h"

#include "ActivityFile.h"
#include "DaemonPaths.h"
#include "SmallFileReader.h"

#include <nlohmann/json.hpp>

#include <QFile>
#include <QMap>
#include <QTextStream>

namespace ActivityCommands {

bool recordingEnabledNow()
{
    const SmallFileReader::Result file = SmallFileReader::read(DaemonPaths::diagnosticsFile(), 64 * 1024);
    if (!file.ok())
        return true;
    // With exceptions turned off, broken JSON gives a discarded value, which is no object and so
    // counts as recording on.
    const nlohmann::json settings = nlohmann::json::parse(file.bytes.toStdString(), nullptr, false);
    if (!settings.is_object() || !settings.contains("recordActivity"))
        return true;
    const nlohmann::json &value = settings["recordActivity"];
    if (value.is_boolean())
        return value.get<bool>();
    // A number is a switch too: 0 is off.
    return !value.is_number() || value.get<double>() != 0;
}

QByteArray summary(const QByteArray *recorded, bool recordingEnabled, const QDate &today, QString *error)
{
    QMap<QString, nlohmann::json> days;
    if (recorded) {
        const std::optional<nlohmann::json> document = ActivityFile::parse(*recorded, error);
        if (!document)
            return {};
        for (const auto &entry : (*document)["days"]) {
            // Dereferenced unchecked because parse() has already put every entry through
            // completeDay(). When a date occurs twice, the later entry replaces the earlier one
            // here, the same one that merge() adds to.
            const nlohmann::json day = *ActivityFile::completeDay(entry, error);
            days.insert(QString::fromStdString(day["date"].get<std::string>()), day);
        }
    }
    const auto dayOf = [&](const QDate &date) {
        const QString key = date.toString(Qt::ISODate);
        return days.contains(key) ? days.value(key) : ActivityFile::emptyDay(key);
    };
    nlohmann::json last14 = nlohmann::json::array();
    // Thirteen days back down to 0 makes fourteen entries: for 2026-01-31 they run from 2026-01-18
    // to 2026-01-31.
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
    // Keeps a missing file, which gives a summary of zeros, apart from an empty one, which fails
    // to parse and is reported.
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
    // A finished document ends with a newline, so only a failure is empty.
    if (document.isEmpty()) {
        err << "vorlix: " << file.fileName() << ": " << error << Qt::endl;
        return 1;
    }
    out << QString::fromUtf8(document) << Qt::flush;
    return 0;
}

} // namespace ActivityCommands
