/*
 * Turns the storage tool's printed text into progress events and a breakdown. Live lines go
 * through read(), which parses a line as a JSON object, classifies it by its "event" key and keeps
 * a breakdown in the reader as its only state. The static helpers work on a whole output instead
 * and share one line splitter, so they need no earlier read() call.
 */
#include "StorageScanReader.h"

#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

namespace {

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\v' || u == u'\f' || u == u'\r' || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

QString trimmedOfBlanks(const QString &text)
{
    // Only spaces and tabs go, so other white space, such as a no-break space, stays in the text,
    // unlike with QString::trimmed().
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

struct Tag {
    std::optional<QString> event;
    std::optional<QString> name;
    std::optional<int64_t> bytes;
};

// The progress keys of an object; none when one of them has the wrong type.
std::optional<Tag> readTag(const nlohmann::json &object)
{
    JsonReader reader(object);
    Tag tag;
    tag.event = reader.optionalString("event");
    tag.name = reader.optionalString("name");
    tag.bytes = reader.optionalInt("bytes");
    // The reader collects type errors over the three lookups, so a single check at the end covers
    // them.
    if (!reader.ok())
        return std::nullopt;
    return tag;
}

} // namespace

StorageScanReader::Event StorageScanReader::read(const QString &line)
{
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty())
        return {};
    const std::optional<nlohmann::json> object = JsonReader::parseObject(trimmed.toUtf8());
    if (!object)
        return {};
    return read(&*object, StorageBreakdown::fromJson(*object));
}

StorageScanReader::Event StorageScanReader::read(const nlohmann::json *object,
                                                 const std::optional<StorageBreakdown> &asBreakdown)
{
    if (!object)
        return {};
    // A wrongly typed progress key leaves the event empty rather than ending the read, so the
    // object can still count as a breakdown below.
    const std::optional<Tag> tag = readTag(*object);
    const QString event = tag && tag->event ? *tag->event : QString();
    if (event == QLatin1String("scanning"))
        return Event{Event::Kind::Scanning, tag->name, 0};
    if (event == QLatin1String("category")) {
        // A category needs both its name and its size; without either, the line yields a None
        // event and is not tried as a breakdown.
        if (!tag->name || !tag->bytes)
            return {};
        return Event{Event::Kind::Category, tag->name, *tag->bytes};
    }
    if (event == QLatin1String("done")) {
        m_breakdown = asBreakdown;
        return Event{Event::Kind::Done, std::nullopt, 0};
    }
    if (asBreakdown) {
        m_breakdown = asBreakdown;
        return Event{Event::Kind::Breakdown, std::nullopt, 0};
    }
    return {};
}

QStringList StorageScanReader::lines(const QString &text)
{
    QStringList pieces;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!isLineBreak(c)) {
            current.append(c);
            continue;
        }
        // Steps over the LF of a CR LF pair, so the pair ends one line.
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        if (!current.isEmpty())
            pieces << current;
        current.clear();
    }
    if (!current.isEmpty())
        pieces << current;
    return pieces;
}

std::optional<StorageBreakdown> StorageScanReader::finalBreakdown(const QString &output)
{
    const QStringList pieces = lines(output);
    for (qsizetype i = pieces.size() - 1; i >= 0; --i) {
        if (auto breakdown = StorageBreakdown::fromJson(pieces.at(i).trimmed().toUtf8()))
            return breakdown;
    }
    return std::nullopt;
}

std::optional<QString> StorageScanReader::firstLine(const QString &text)
{
    const QStringList pieces = lines(text);
    if (pieces.isEmpty())
        return std::nullopt;
    // Empty pieces are already gone, but a piece of blanks is not: "\n  \nerror" gives "  " as its
    // first piece and so no result, not "error".
    const QString first = trimmedOfBlanks(pieces.constFirst());
    if (first.isEmpty())
        return std::nullopt;
    return first;
}

std::optional<QString> StorageScanReader::freedSummary(const QString &output)
{
    for (const QString &line : lines(output)) {
        if (line.contains(QLatin1String("[clean] freed"))) {
            // The match may stand anywhere in the line, and text around the tag is kept: "[clean]
            // freed 2 GB" becomes "freed 2 GB".
            QString summary = line;
            summary.remove(QStringLiteral("[clean] "));
            return summary;
        }
    }
    return std::nullopt;
}
