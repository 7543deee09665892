/*
 * Filters each incoming list of panes, then derives the groups and the row model from what is
 * kept, so lookups and display order rest on the last apply.
 */
#include "PaneListStore.h"

#include <TerminalViewerCore/PaneGrouping.h>
#include <TerminalViewerCore/TextRules.h>

#include <QPointer>
#include <QSet>

PaneListStore::PaneListStore(QObject *parent) : QObject(parent), m_rows(this) {}

void PaneListStore::apply(const std::vector<PaneEntry> &panes)
{
    std::vector<PaneEntry> kept;
    kept.reserve(panes.size());
    QSet<QString> seen;
    for (const PaneEntry &pane : panes) {
        // Trimming serves the comparison alone: of " a " and "a" the first is kept, with its id
        // untrimmed, and isRunning then matches that exact id.
        const QString id = TextRules::trimmedWhiteSpaceAndNewlines(pane.paneId).toString();
        if (id.isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        kept.push_back(pane);
    }
    QPointer<PaneListStore> self(this);
    m_panes = std::move(kept);
    Q_EMIT panesChanged();
    // A slot of panesChanged may have deleted the store; the groups it could read were still the
    // previous ones.
    if (!self)
        return;
    m_groups = PaneGrouping::group(m_panes);
    m_rows.setGroups(m_groups);
    Q_EMIT groupsChanged();
}

bool PaneListStore::isRunning(const std::optional<QString> &paneId) const
{
    if (!paneId)
        return false;
    for (const PaneEntry &pane : m_panes) {
        if (pane.paneId == *paneId)
            return PaneGrouping::isRunning(pane);
    }
    return false;
}

QStringList PaneListStore::orderedPaneIds() const
{
    QStringList ids;
    for (const PaneGroup &group : m_groups) {
        for (const PaneRow &row : group.rows)
            ids.append(row.id);
    }
    return ids;
}
