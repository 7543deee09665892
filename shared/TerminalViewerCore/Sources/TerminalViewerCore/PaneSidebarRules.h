#pragma once

#include "PaneAgentKind.h"
#include "PaneGroup.h"

#include <QList>
#include <QString>

#include <optional>

// What the pane sidebar shows of a roster: the groups a search keeps, the
// group opened when the first roster arrives, the group that holds a pane,
// and the avatar kind of a pane's agent. Pure functions.
namespace PaneSidebarRules {

// The search text trimmed of white space and line breaks at both ends.
QString query(const QString &searchText);
bool isSearching(const QString &searchText);

// Without a query, the groups unchanged. Otherwise each group keeps the rows
// whose full label holds the query, or all of its rows when its title does
// (case-insensitive); a group left without rows goes, and the running count
// counts the kept rows only.
QList<PaneGroup> filteredGroups(const QList<PaneGroup> &groups, const QString &searchText);

// The group to expand first: the one holding the selected pane, else the
// first with a running pane, else the first; none without groups.
std::optional<QString> defaultExpandedGroup(const QList<PaneGroup> &groups, const std::optional<QString> &selectedPaneId);

// The id of the first group with a row for the pane; none when no group has one.
std::optional<QString> groupContaining(const QList<PaneGroup> &groups, const QString &paneId);

// The avatar's agent kind ("claude", "codex", "gemini", "shell" or
// "unknown") for a pane's agent: cursor draws as codex; agents without an
// avatar of their own as unknown.
QString avatarKind(PaneAgentKind kind);

} // namespace PaneSidebarRules
