#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The messages sent to each pane, oldest first, for the composer to recall:
// trimmed, at most `limit` per pane, never the same text twice in a row.
class SentMessageHistory {
public:
    static constexpr qsizetype limit = 100;

    // Adds a message; blank text records nothing.
    void record(const QString &paneId, const QString &text);
    QStringList history(const QString &paneId) const { return m_entries.value(paneId); }
    // Forgets the panes not among `paneIds`.
    void prune(const QStringList &paneIds);
    bool isEmpty() const { return m_entries.isEmpty(); }

private:
    QHash<QString, QStringList> m_entries;
};
