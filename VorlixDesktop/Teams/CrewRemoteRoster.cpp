/*
 * Builds roster entries for another computer from its flat session rows. groupRows first gathers
 * row pointers under a key, a team id in crewInfos and a window in groupInfos; each group then
 * becomes one CrewInfo, and the entries are sorted. Rows with a non-empty crewId feed only
 * crewInfos and the rest only groupInfos, so the two results share no row. The pointers lead into
 * the caller's list, which must stay unchanged while the entries are built.
 */
#include "CrewRemoteRoster.h"

#include "CrewRules.h"

#include <TerminalViewerCore/PaneAgentKind.h>
#include <TerminalViewerCore/TextRules.h>

#include <QHash>

#include <algorithm>

namespace {

bool remoteNonEmpty(const std::optional<QString> &value)
{
    return value && !value->isEmpty();
}

bool runsAgent(const RemoteSessionRow &row)
{
    return CrewRules::hasDaemonAgentKind(row.agentKind) || CrewRules::isAgentKind(row.agent);
}

std::optional<double> latest(const QList<const RemoteSessionRow *> &rows)
{
    std::optional<double> newest;
    for (const RemoteSessionRow *row : rows) {
        // Rows without a time are passed over. With none at all the result stays empty, not 0, so
        // that CrewPageRules can fall back on createdAt when it sorts.
        if (row->lastActivityAt && (!newest || *row->lastActivityAt > *newest))
            newest = row->lastActivityAt;
    }
    return newest;
}

// Rows grouped by `key` in order of first appearance, keeping the relay's order inside a group.
template <typename KeyOf>
std::pair<QStringList, QHash<QString, QList<const RemoteSessionRow *>>> groupRows(const QList<RemoteSessionRow> &rows,
                                                                                  KeyOf keyOf)
{
    QStringList keys;
    QHash<QString, QList<const RemoteSessionRow *>> groups;
    for (const RemoteSessionRow &row : rows) {
        const std::optional<QString> key = keyOf(row);
        if (!key)
            continue;
        auto it = groups.find(*key);
        if (it == groups.end()) {
            keys.append(*key);
            // The iterator from find is the end here, so the one insert returns takes its place
            // before the append.
            it = groups.insert(*key, {});
        }
        it->append(&row);
    }
    return {keys, groups};
}

CrewMember remoteGroupMember(const RemoteSessionRow &row)
{
    CrewMember member;
    member.paneId = row.paneId;
    // agentKind is taken as sent, even when it is "shell"; agent counts only when isAgentKind
    // accepts it.
    if (row.agentKind)
        member.role = *row.agentKind;
    else if (CrewRules::isAgentKind(row.agent))
        member.role = *row.agent;
    else
        member.role = QStringLiteral("shell");
    // A shell shows "Shell" whatever model its row carries. An agent shows its row's model, else
    // the label of its kind, and none when fromRaw does not know the kind.
    if (member.role == QLatin1String("shell")) {
        member.model = QStringLiteral("Shell");
    } else if (row.model) {
        member.model = row.model;
    } else if (const auto kind = PaneAgentKinds::fromRaw(member.role)) {
        member.model = PaneAgentKinds::displayLabel(*kind);
    }
    member.takeoverHomeWindowId = row.takeoverHomeWindowId;
    member.state = row.status;
    member.contextPct = row.contextPct;
    member.task = CrewRules::displayableTaskLabel(row.task);
    return member;
}

} // namespace

namespace CrewRemoteRoster {

QList<CrewInfo> crewInfos(const QList<RemoteSessionRow> &rows)
{
    const auto [keys, groups] = groupRows(rows, [](const RemoteSessionRow &row) -> std::optional<QString> {
        return remoteNonEmpty(row.crewId) ? row.crewId : std::nullopt;
    });
    QList<CrewInfo> teams;
    for (const QString &key : keys) {
        const QList<const RemoteSessionRow *> group = groups.value(key);
        const auto managerIt = std::find_if(group.cbegin(), group.cend(),
                                            [](const RemoteSessionRow *row) { return row->role == QLatin1String("manager"); });
        const RemoteSessionRow *manager = managerIt != group.cend() ? *managerIt : nullptr;
        CrewInfo info;
        info.crewId = key;
        // Without a manager row the project comes from the first row, and further down the
        // manager's pane id is empty and its model a dash.
        info.project = manager ? manager->project : group.first()->project;
        if (manager && manager->crewDisplayName) {
            info.displayName = manager->crewDisplayName;
        } else {
            for (const RemoteSessionRow *row : group) {
                if (row->crewDisplayName) {
                    info.displayName = row->crewDisplayName;
                    break;
                }
            }
        }
        info.managerPaneId = manager ? manager->paneId : QString();
        // The first value present wins: managerModel, then the manager row's own model, then the
        // dash.
        info.managerModel = manager ? manager->managerModel.value_or(manager->model.value_or(QStringLiteral("\u2014")))
                                    : QStringLiteral("\u2014");
        info.lifecycle = QStringLiteral("persistent");
        for (const RemoteSessionRow *row : group) {
            // The manager is described by the fields above and stays out of members, unlike in
            // this computer's roster; CrewPageRules::paneCount adds one for it.
            if (row->role == QLatin1String("manager"))
                continue;
            CrewMember member;
            member.paneId = row->paneId;
            member.role = row->role.value_or(QStringLiteral("worker"));
            member.model = row->model;
            member.state = row->status;
            member.contextPct = row->contextPct;
            member.task = CrewRules::displayableTaskLabel(row->task);
            info.members.append(std::move(member));
        }
        info.lastActivityAt = latest(group);
        teams.append(std::move(info));
    }
    // Team ids are unique after the grouping, so a sort that is not stable is enough.
    std::sort(teams.begin(), teams.end(),
              [](const CrewInfo &a, const CrewInfo &b) { return CrewRules::scalarCompare(a.crewId, b.crewId) < 0; });
    return teams;
}

QList<CrewInfo> groupInfos(const QList<RemoteSessionRow> &rows)
{
    const auto [keys, groups] = groupRows(rows, [](const RemoteSessionRow &row) -> std::optional<QString> {
        if (remoteNonEmpty(row.crewId))
            return std::nullopt;
        // A pane shown by another window is filed under its home: takeoverHomeWindowId w1 with
        // windowId w2 gives the key w1.
        return row.takeoverHomeWindowId ? row.takeoverHomeWindowId : row.windowId;
    });
    QList<CrewInfo> entries;
    for (const QString &key : keys) {
        const QList<const RemoteSessionRow *> group = groups.value(key);
        QList<const RemoteSessionRow *> home;
        for (const RemoteSessionRow *row : group) {
            // home holds the rows whose pane is not taken over. They alone decide the kind, name
            // and creation time, while last activity, agent kind and members come from the whole
            // group.
            if (!row->takeoverHomeWindowId)
                home.append(row);
        }
        const bool hasAgent = std::any_of(home.cbegin(), home.cend(), [](const RemoteSessionRow *row) { return runsAgent(*row); });
        const bool solo = std::any_of(home.cbegin(), home.cend(), [](const RemoteSessionRow *row) { return row->soloWindow == true; });
        // An agent outweighs solo: a solo window w1 with an agent becomes "group:w1", though it is
        // still named "Solo" below.
        const QString kind = hasAgent ? QStringLiteral("group") : solo ? QStringLiteral("solo") : QStringLiteral("terminal");
        CrewInfo info;
        info.crewId = kind + QLatin1Char(':') + key;
        info.project = info.crewId;
        if (solo) {
            info.displayName = QStringLiteral("Solo");
        } else {
            for (const RemoteSessionRow *row : home) {
                if (remoteNonEmpty(row->windowName)) {
                    info.displayName = row->windowName;
                    break;
                }
            }
            if (!info.displayName)
                info.displayName = QStringLiteral("Terminal");
        }
        info.lifecycle = kind;
        info.isAgentGroup = hasAgent;
        info.isLooseWindow = !hasAgent;
        info.windowId = key;
        for (const RemoteSessionRow *row : home) {
            if (row->groupCreatedAt) {
                info.createdAt = row->groupCreatedAt;
                break;
            }
        }
        info.lastActivityAt = latest(group);
        for (const RemoteSessionRow *row : group) {
            if (row->agentKind) {
                info.agentGroupKind = row->agentKind;
                break;
            }
        }
        for (const RemoteSessionRow *row : group)
            info.members.append(remoteGroupMember(*row));
        // Runs on the finished members; agentGroupKind above came from the first row with a kind
        // in the relay's order, not in this one.
        std::sort(info.members.begin(), info.members.end(), [](const CrewMember &a, const CrewMember &b) {
            return CrewRules::scalarCompare(a.paneId, b.paneId) < 0;
        });
        entries.append(std::move(info));
    }
    // Stable, so windows with equal names, such as several called "Terminal", keep the order in
    // which they first appeared.
    std::stable_sort(entries.begin(), entries.end(), [](const CrewInfo &a, const CrewInfo &b) {
        return CrewRules::finderCompare(a.shownName(), b.shownName()) < 0;
    });
    return entries;
}

} // namespace CrewRemoteRoster
