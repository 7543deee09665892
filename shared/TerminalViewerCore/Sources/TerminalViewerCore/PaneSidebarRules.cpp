/*
 * Works out what the sidebar shows from the groups passed in and keeps nothing between calls.
 * Filtering builds new groups and leaves the caller's list alone. The choice of the expanded group
 * first looks up the selected pane, then reads the running counts in list order. Every search test
 * goes through the same trimming, so text made only of spaces counts as no search.
 */
#include "PaneSidebarRules.h"

namespace PaneSidebarRules {

QString query(const QString &searchText)
{
    return searchText.trimmed();
}

bool isSearching(const QString &searchText)
{
    return !query(searchText).isEmpty();
}

QList<PaneGroup> filteredGroups(const QList<PaneGroup> &groups, const QString &searchText)
{
    const QString q = query(searchText);
    if (q.isEmpty())
        return groups;
    QList<PaneGroup> kept;
    for (const PaneGroup &group : groups) {
        const bool titleMatches = group.title.contains(q, Qt::CaseInsensitive);
        // Starts with no rows and a count of zero because both are rebuilt below: a group with
        // three running rows of which one matches ends with a count of 1.
        PaneGroup filtered{group.id, group.title, {}, group.isStale, 0};
        for (const PaneRow &row : group.rows) {
            if (!titleMatches && !row.fullLabel.contains(q, Qt::CaseInsensitive))
                continue;
            filtered.rows.append(row);
            if (row.isRunning)
                ++filtered.runningCount;
        }
        if (!filtered.rows.isEmpty())
            kept.append(filtered);
    }
    return kept;
}

std::optional<QString> groupContaining(const QList<PaneGroup> &groups, const QString &paneId)
{
    for (const PaneGroup &group : groups) {
        for (const PaneRow &row : group.rows) {
            if (row.id == paneId)
                return group.id;
        }
    }
    return std::nullopt;
}

std::optional<QString> defaultExpandedGroup(const QList<PaneGroup> &groups, const std::optional<QString> &selectedPaneId)
{
    if (groups.isEmpty())
        return std::nullopt;
    // A selected pane that no group holds falls through to the running check.
    if (selectedPaneId) {
        if (auto holding = groupContaining(groups, *selectedPaneId))
            return holding;
    }
    for (const PaneGroup &group : groups) {
        if (group.runningCount >= 1)
            return group.id;
    }
    return groups.constFirst().id;
}

QString avatarKind(PaneAgentKind kind)
{
    switch (kind) {
    case PaneAgentKind::Claude: return QStringLiteral("claude");
    case PaneAgentKind::Codex:
    case PaneAgentKind::Cursor: return QStringLiteral("codex");
    case PaneAgentKind::Gemini: return QStringLiteral("gemini");
    case PaneAgentKind::Shell: return QStringLiteral("shell");
    // Without a default label, a compiler that checks enum switches can point out a kind added
    // later.
    case PaneAgentKind::Agy:
    case PaneAgentKind::CodeBuddy:
    case PaneAgentKind::OpenCode:
    case PaneAgentKind::Unknown: break;
    }
    return QStringLiteral("unknown");
}

} // namespace PaneSidebarRules
