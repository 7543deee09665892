#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The root table of a TOML text, found with a TOML parser (toml++), for
// edits that change a few of its lines and keep everything else as the user
// wrote it (comments, order, layout). A line that starts with "[" inside a
// multi-line string or array belongs to that value; the root table ends at
// the first line that really is a table's header.
class TomlRootTable {
public:
    // One key of the root table and the lines it spans (its value may go
    // over several lines), 0-based.
    struct Entry {
        qsizetype firstLine = 0;
        qsizetype lastLine = 0;
        // The value as written, quotes included ("\"never\"").
        QString valueText;
    };

    // None for text that is not TOML, with the parser's reason (and line) in
    // `error`.
    static std::optional<TomlRootTable> parse(const QString &text, QString *error = nullptr);

    // The text split at every "\n" (a trailing line break gives a last,
    // empty line).
    const QStringList &lines() const { return m_lines; }
    // The index of the first table header's line; lines().size() when the
    // text has no table.
    qsizetype end() const { return m_end; }
    // A key set in the root table itself (not a table nor an array of tables).
    std::optional<Entry> entry(const QString &key) const;

private:
    QStringList m_lines;
    qsizetype m_end = 0;
    QList<std::pair<QString, Entry>> m_entries;
};
