/*
 * Parses the text with toml++ and maps the parser's source regions back onto the text's own lines.
 * parse() first marks the lines that continue a multi-line value, uses them to find where the root
 * table ends, then cuts each root value out of the lines as written. entry() looks up what parse()
 * collected.
 */
#include "TomlRootTable.h"

#include <toml++/toml.h>

#include <QSet>

#include <string>

namespace {

// The index in `line` of a 1-based column counted in code points, as the
// parser counts them.
qsizetype indexOfColumn(const QString &line, qsizetype column)
{
    // The parser counts code points and QString counts UTF-16 units, so a surrogate pair advances
    // by two. In "é😀x" column 3 gives index 3: one unit for é, two for the emoji.
    qsizetype index = 0;
    for (qsizetype seen = 1; seen < column && index < line.size(); ++seen)
        index += line[index].isHighSurrogate() && index + 1 < line.size() ? 2 : 1;
    return index;
}

// Every line after the first one of a value that goes over several lines.
void markContinuations(const toml::node &node, QSet<qsizetype> &continuation)
{
    const toml::source_region region = node.source();
    for (auto line = qsizetype(region.begin.line) + 1; line <= qsizetype(region.end.line); ++line)
        continuation.insert(line - 1);
    if (const toml::table *table = node.as_table()) {
        for (auto &&[key, value] : *table)
            markContinuations(value, continuation);
    } else if (const toml::array *array = node.as_array()) {
        for (const toml::node &value : *array)
            markContinuations(value, continuation);
    }
}

bool isHeaderValue(const toml::node &node)
{
    if (const toml::table *table = node.as_table())
        return !table->is_inline();
    // An array of inline tables also counts as an array of tables, so the first element tells
    // "[[x]]" from "x = [{...}]". The empty check has to come before front().
    if (const toml::array *array = node.as_array())
        return array->is_array_of_tables() && !array->empty() && !array->front().as_table()->is_inline();
    return false;
}

} // namespace

std::optional<TomlRootTable> TomlRootTable::parse(const QString &text, QString *error)
{
    const std::string utf8 = text.toStdString();
    toml::table root;
    try {
        root = toml::parse(utf8);
    } catch (const toml::parse_error &failure) {
        if (error) {
            *error = QStringLiteral("%1 (line %2)")
                         .arg(QString::fromUtf8(failure.description().data(), qsizetype(failure.description().size())))
                         .arg(failure.source().begin.line);
        }
        return std::nullopt;
    }

    TomlRootTable table;
    table.m_lines = text.split(QLatin1Char('\n'));
    QSet<qsizetype> continuation;
    for (auto &&[key, value] : root)
        markContinuations(value, continuation);
    table.m_end = table.m_lines.size();
    for (qsizetype i = 0; i < table.m_lines.size(); ++i) {
        if (!continuation.contains(i) && table.m_lines[i].trimmed().startsWith(QLatin1Char('['))) {
            table.m_end = i;
            break;
        }
    }
    for (auto &&[key, value] : root) {
        if (isHeaderValue(value))
            continue;
        const toml::source_region keyRegion = key.source();
        const toml::source_region valueRegion = value.source();
        Entry entry;
        entry.firstLine = qsizetype(keyRegion.begin.line) - 1;
        entry.lastLine = qsizetype(valueRegion.end.line) - 1;
        if (entry.firstLine < 0 || entry.lastLine >= table.m_lines.size() || entry.firstLine >= table.m_end)
            continue;
        QStringList spanned;
        for (qsizetype line = qsizetype(valueRegion.begin.line) - 1; line <= entry.lastLine; ++line) {
            QString part = table.m_lines[line];
            // The end is cut before the start, because on a single line removing the start would
            // shift the end column. For model = "o3" the value spans columns 9 to 13: truncating
            // to 12 characters and removing 8 leaves "o3" with its quotes.
            if (line == entry.lastLine)
                part.truncate(indexOfColumn(part, qsizetype(valueRegion.end.column)));
            if (line == qsizetype(valueRegion.begin.line) - 1)
                part.remove(0, indexOfColumn(part, qsizetype(valueRegion.begin.column)));
            spanned << part;
        }
        entry.valueText = spanned.join(QLatin1Char('\n'));
        table.m_entries.append({QString::fromUtf8(key.str().data(), qsizetype(key.str().size())), entry});
    }
    return table;
}

std::optional<TomlRootTable::Entry> TomlRootTable::entry(const QString &key) const
{
    for (const auto &[name, entry] : m_entries) {
        if (name == key)
            return entry;
    }
    return std::nullopt;
}
