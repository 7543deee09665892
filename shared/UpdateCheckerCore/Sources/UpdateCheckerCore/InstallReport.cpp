/*
 * Writes and parses tab-separated report lines, with one table of event names serving both
 * directions. Writing flattens the code and values so that each stays one field; parsing checks
 * the tag, event and code before it fills the result.
 */
#include "InstallReport.h"

#include <array>

namespace InstallReport {
namespace {

// Each Event needs a row here. Without one, the writer would leave the name out, the code would
// slide into its place and the reader would refuse the line.
constexpr std::array<std::pair<Event, const char *>, 4> kEvents{{
    {Event::Step, "step"},
    {Event::Done, "done"},
    {Event::UpToDate, "up-to-date"},
    {Event::Failure, "failure"},
}};

const QLatin1String kTag("vorlix-update");

QString flattened(QString value)
{
    for (QChar &c : value) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    }
    return value;
}

} // namespace

QByteArray write(Event event, const QString &code, const QStringList &values)
{
    QStringList fields{kTag};
    for (const auto &[known, name] : kEvents) {
        if (known == event)
            fields << QLatin1String(name);
    }
    fields << flattened(code);
    for (const QString &value : values)
        fields << flattened(value);
    // For a Step the first value must be a whole percent from 0 to 100, or read() returns none.
    return fields.join(QLatin1Char('\t')).toUtf8() + '\n';
}

std::optional<Line> read(const QString &line)
{
    const QStringList fields = line.trimmed().split(QLatin1Char('\t'));
    if (fields.size() < 3 || fields[0] != kTag || fields[2].isEmpty())
        return std::nullopt;
    Line report;
    bool known = false;
    for (const auto &[event, name] : kEvents) {
        if (fields[1] == QLatin1String(name)) {
            report.event = event;
            known = true;
        }
    }
    if (!known)
        return std::nullopt;
    report.code = fields[2];
    report.values = fields.mid(3);
    if (report.event == Event::Step) {
        bool ok = false;
        // value(0) is an empty string when there are no values, which fails to parse, so
        // removeFirst() below always has an element to remove.
        const int percent = report.values.value(0).toInt(&ok);
        if (!ok || percent < 0 || percent > 100)
            return std::nullopt;
        report.fraction = percent / 100.0;
        // The percent now lives in fraction: "step", "downloading", "40", "app" gives 0.4 and
        // leaves "app" as the only value.
        report.values.removeFirst();
    }
    return report;
}

} // namespace InstallReport
