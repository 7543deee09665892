/*
 * Flattens pane groups into one list of headers and rows for a sidebar. New groups, a new search
 * text or another expanded group pass through rebuild, which filters the groups, computes the
 * visible items and hands them to the keyed base model. Items hold only indexes into the filtered
 * groups, so rowData looks up the content when asked. The awaiting set does not affect which items
 * exist and therefore skips the rebuild.
 */
#include "PaneSidebarModel.h"

#include <TerminalViewerCore/PaneSidebarRules.h>

#include <algorithm>

PaneSidebarModel::PaneSidebarModel(QObject *parent) : KeyedListModel(parent) {}

void PaneSidebarModel::setGroups(const QList<PaneGroup> &groups)
{
    if (groups == m_groups)
        return;
    m_groups = groups;
    rebuild();
}

void PaneSidebarModel::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    Q_EMIT searchTextChanged();
    rebuild();
}

bool PaneSidebarModel::isSearching() const
{
    return PaneSidebarRules::isSearching(m_searchText);
}

void PaneSidebarModel::setExpandedGroupId(const std::optional<QString> &groupId)
{
    if (groupId == m_expanded)
        return;
    // The id is not checked against the groups; one that matches none leaves every group closed
    // outside a search. It is also kept during a search, so the same group is open afterwards.
    m_expanded = groupId;
    Q_EMIT expandedGroupIdChanged();
    rebuild();
}

void PaneSidebarModel::toggleGroup(const QString &groupId)
{
    // At most one group is open: with "A" open, toggling "B" closes "A", and toggling "B" again
    // closes both.
    setExpandedGroupId(m_expanded == groupId ? std::nullopt : std::optional<QString>(groupId));
}

void PaneSidebarModel::setAwaitingPaneIds(const QSet<QString> &paneIds)
{
    if (paneIds == m_awaiting)
        return;
    m_awaiting = paneIds;
    // The last index would be -1 in an empty list. The whole range is told, since a pane's change
    // also alters the count on its group's header.
    if (count() > 0)
        Q_EMIT dataChanged(index(0), index(count() - 1), {IsAwaitingRole, GroupAwaitingCountRole});
}

int PaneSidebarModel::indexOfPane(const QString &paneId) const
{
    // The prefixes "r:" and "h:" keep a pane and a group with the same id apart; they must match
    // those built in itemsFor.
    return indexOfKey(QStringLiteral("r:") + paneId);
}

int PaneSidebarModel::indexOfGroup(const QString &groupId) const
{
    return indexOfKey(QStringLiteral("h:") + groupId);
}

// With group A of 2 rows and B of 3, and B expanded, this gives 5 items: both headers and B's
// rows. During a search each group is open, which gives 7.
QList<PaneSidebarModel::Item> PaneSidebarModel::itemsFor(const QList<PaneGroup> &groups) const
{
    const bool searching = isSearching();
    QList<Item> items;
    for (int g = 0; g < groups.size(); ++g) {
        const PaneGroup &group = groups.at(g);
        // Row -1 marks a header, and rowData relies on that.
        items.append({g, -1, QStringLiteral("h:") + group.id});
        if (!searching && m_expanded != group.id)
            continue;
        for (int r = 0; r < group.rows.size(); ++r)
            items.append({g, r, QStringLiteral("r:") + group.rows.at(r).id});
    }
    return items;
}

void PaneSidebarModel::rebuild()
{
    const bool wasEmpty = m_filtered.isEmpty();
    // Replaced before setRows, because the new items index into these groups and rowData reads
    // them from here.
    m_filtered = PaneSidebarRules::filteredGroups(m_groups, m_searchText);
    // Only the items that came, went or moved are told; the kept ones may
    // show new counts, labels or collapse.
    setRows(itemsFor(m_filtered));
    refreshAll();
    // Signals only when the filtered list turns empty or stops being so, not on each rebuild.
    if (wasEmpty != m_filtered.isEmpty())
        Q_EMIT isEmptyChanged();
}

QVariant PaneSidebarModel::rowData(const Item &item, int role) const
{
    // While the list changes, an item still listed may name a group or row
    // the new groups no longer have.
    if (item.group < 0 || item.group >= m_filtered.size())
        return {};
    const PaneGroup &group = m_filtered.at(item.group);
    switch (role) {
    case KindRole: return int(item.row < 0 ? ItemKind::Header : ItemKind::Row);
    case PaneRosterModel::GroupIdRole: return group.id;
    case PaneRosterModel::GroupTitleRole: return group.title;
    // Counts the rows left by the filter, whether or not the group is collapsed.
    case CountRole: return int(group.rows.size());
    case PaneRosterModel::GroupRunningCountRole: return group.runningCount;
    case GroupIsStaleRole: return group.isStale;
    // Must stay the same test as in itemsFor, or a header would show a state its rows contradict.
    case IsCollapsedRole: return !isSearching() && m_expanded != group.id;
    case GroupAwaitingCountRole:
        return int(std::count_if(group.rows.cbegin(), group.rows.cend(),
                                 [this](const PaneRow &row) { return m_awaiting.contains(row.id); }));
    default: break;
    }
    // Group roles were answered above for headers and rows alike; from here on a header has
    // nothing to give.
    if (item.row < 0 || item.row >= group.rows.size())
        return {};
    const PaneRow &row = group.rows.at(item.row);
    if (role == AvatarKindRole)
        return PaneSidebarRules::avatarKind(row.agentKind);
    if (role == IsAwaitingRole)
        return m_awaiting.contains(row.id);
    return PaneRosterModel::paneData(row, role);
}

QHash<int, QByteArray> PaneSidebarModel::roleNames() const
{
    // Starts from the shared pane roles, whose numbers must not clash with those added here, since
    // insert replaces an existing entry.
    QHash<int, QByteArray> names = PaneRosterModel::paneRoleNames();
    names.insert(KindRole, "kind");
    names.insert(PaneRosterModel::GroupIdRole, "groupId");
    names.insert(PaneRosterModel::GroupTitleRole, "groupTitle");
    names.insert(CountRole, "count");
    names.insert(PaneRosterModel::GroupRunningCountRole, "groupRunningCount");
    names.insert(GroupIsStaleRole, "groupIsStale");
    names.insert(IsCollapsedRole, "isCollapsed");
    names.insert(AvatarKindRole, "avatarKind");
    names.insert(IsAwaitingRole, "isAwaiting");
    names.insert(GroupAwaitingCountRole, "groupAwaitingCount");
    return names;
}
