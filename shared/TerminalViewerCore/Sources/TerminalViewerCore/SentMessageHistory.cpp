/*
 * Keeps a bounded list of trimmed messages per pane id; pruning against the current panes drops
 * the lists of the others.
 */
#include "SentMessageHistory.h"

#include "TextRules.h"

#include <QSet>

void SentMessageHistory::record(const QString &paneId, const QString &text)
{
    const QString trimmed = TextRules::trimmedWhiteSpaceAndNewlines(text).toString();
    if (trimmed.isEmpty())
        return;
    QStringList &list = m_entries[paneId];
    // Only the newest entry is compared, so A, B, A is kept as three entries.
    if (!list.isEmpty() && list.last() == trimmed)
        return;
    list.append(trimmed);
    if (list.size() > limit)
        list.remove(0, list.size() - limit);
}

void SentMessageHistory::prune(const QStringList &paneIds)
{
    if (m_entries.isEmpty())
        return;
    const QSet<QString> keep(paneIds.begin(), paneIds.end());
    m_entries.removeIf([&](const auto &entry) { return !keep.contains(entry.key()); });
}
