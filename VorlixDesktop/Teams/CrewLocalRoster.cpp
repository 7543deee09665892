/*
 * Builds roster entries for teams from the registry, live panes and status and tag maps, and
 * entries for windows from the panes that carry no crew id. The two file loaders produce maps of
 * the kind teamInfos() takes, so they run before it; groupInfos() needs only the panes. Both
 * builders take a live pane's state from workState(), so teams and groups follow the same rules.
 * The functions share no mutable state, and a file that cannot be read or parsed adds nothing
 * instead of failing the load.
 */
#include "CrewText.h"
#include "CrewLocalRoster.h"

#include "CrewRouterTags.h"
#include "CrewRules.h"

#include <Foundation/LanguageManager.h>
#include <Platform/OutsideFileReader.h>
#include <TerminalViewerCore/PaneAgentKind.h>
#include <TerminalViewerCore/TextRules.h>

#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

using CrewText::trimmed;

// 4 MiB (4,194,304 bytes), the limit handed to the reader for each status and router file.
constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;


bool localNonEmpty(const std::optional<QString> &value)
{
    return value && !value->isEmpty();
}

// Returns the first value that is set. An empty string counts as set and ends the search.
template <typename T>
std::optional<T> firstOf(std::initializer_list<std::optional<T>> values)
{
    for (const auto &value : values) {
        if (value)
            return value;
    }
    return std::nullopt;
}

CrewMember teamMember(const CrewRegistryList::Member &entry, const CrewRegistryList::Crew &crew, const PaneEntry *pane,
                      const CrewPaneStatus *status, const QMap<QString, TagKey> &tags)
{
    CrewMember member;
    member.paneId = entry.paneId;
    // The live pane comes first, then the status file, then the registry. With no pane role and a
    // status role of "reviewer", the registry's role is not consulted.
    member.role = firstOf<QString>({pane ? pane->role : std::nullopt, status ? status->role : std::nullopt, entry.role})
                      .value_or(QStringLiteral("worker"));
    member.model = firstOf<QString>({pane ? pane->model : std::nullopt, status ? status->model : std::nullopt,
                                     entry.model, crew.workerModel});
    if (pane) {
        const CrewLocalRoster::WorkState work = CrewLocalRoster::workState(*pane);
        member.state = work.state;
        member.statusReason = work.reason;
        member.contextPct = pane->contextPct;
        member.task = CrewRules::displayableTaskLabel(pane->task);
    } else {
        // Only a live pane carries a load, so the state is unknown even when a status file exists;
        // that file still supplies the task.
        member.state = QStringLiteral("unknown");
        member.statusReason = LanguageManager::text("crew.state.live_status_unavailable");
        member.task = CrewRules::displayableTaskLabel(status ? status->task : std::nullopt);
    }
    if (const auto tag = tags.constFind(entry.paneId); tag != tags.constEnd())
        member.tag = tag.value();
    return member;
}

CrewMember localGroupMember(const PaneEntry &pane)
{
    CrewMember member;
    member.paneId = pane.paneId;
    // The daemon's kind is preferred over `zav`, and a pane with neither is a shell. The
    // dereference relies on hasDaemonAgentKind() being true only for a kind that is set.
    if (CrewRules::hasDaemonAgentKind(pane.agentKind))
        member.role = *pane.agentKind;
    else if (CrewRules::isAgentKind(pane.zav))
        member.role = pane.zav;
    else
        member.role = QStringLiteral("shell");
    member.takeoverHomeWindowId = pane.takeoverHomeWindowId;
    // The shell test comes first, so a model reported by a shell pane is not shown. A role that
    // fromRaw() does not know leaves the model unset.
    if (member.role == QLatin1String("shell")) {
        member.model = QStringLiteral("Shell");
    } else if (pane.model) {
        member.model = pane.model;
    } else if (const auto kind = PaneAgentKinds::fromRaw(member.role)) {
        member.model = PaneAgentKinds::displayLabel(*kind);
    }
    const CrewLocalRoster::WorkState work = CrewLocalRoster::workState(pane);
    member.state = work.state;
    member.statusReason = work.reason;
    member.contextPct = pane.contextPct;
    member.task = CrewRules::displayableTaskLabel(pane.task);
    return member;
}

} // namespace

namespace CrewLocalRoster {

WorkState workState(const PaneEntry &pane)
{
    // Alerts are tested before the load: a pane with a "heavy" load and a "blocked" alert is
    // blocked, not working.
    if (pane.crewAlert == QLatin1String("blocked") || pane.crewAlert == QLatin1String("workspace-missing"))
        return {QStringLiteral("blocked"), pane.crewAlertSummary};
    if (pane.load == QLatin1String("idle"))
        return {QStringLiteral("idle"), std::nullopt};
    if (pane.load == QLatin1String("light") || pane.load == QLatin1String("heavy"))
        return {QStringLiteral("working"), std::nullopt};
    if (pane.load == QLatin1String("stale"))
        return {QStringLiteral("unknown"), pane.crewAlertSummary.value_or(LanguageManager::text("crew.state.stale"))};
    // Catches an absent or unfamiliar load; the pane's own alert summary is preferred to the
    // general text.
    return {QStringLiteral("unknown"), pane.crewAlertSummary.value_or(LanguageManager::text("crew.state.undetermined"))};
}

QList<CrewInfo> teamInfos(const CrewRegistryList &registry, const std::optional<QHash<QString, PaneEntry>> &panesById,
                          const QMap<QString, CrewPaneStatus> &statuses,
                          const QMap<QString, QMap<QString, TagKey>> &tagsByTeam)
{
    QList<CrewInfo> teams;
    for (const CrewRegistryList::Crew &crew : registry.crews) {
        // No pane map at all means every registered team is listed, its members without live
        // state. With a map, even an empty one, a team is kept only if its manager's pane exists
        // and still carries this crew's id, so a pane now belonging to another crew does not keep
        // the old team listed.
        if (panesById) {
            const auto manager = panesById->constFind(crew.managerPaneId);
            if (manager == panesById->constEnd() || manager->crewId != crew.crewId)
                continue;
        }
        CrewInfo info;
        info.crewId = crew.crewId;
        info.project = crew.project;
        info.displayName = crew.displayName;
        info.managerPaneId = crew.managerPaneId;
        info.managerModel = crew.managerModel.value_or(QStringLiteral("\u2014"));
        info.lifecycle = crew.lifecycle.value_or(QStringLiteral("persistent"));
        const QMap<QString, TagKey> tags = tagsByTeam.value(crew.crewId);
        for (const CrewRegistryList::Member &entry : crew.members) {
            const PaneEntry *pane = nullptr;
            if (panesById) {
                const auto found = panesById->constFind(entry.paneId);
                // Points into the caller's map, which must stay unchanged while the members are
                // built.
                pane = found != panesById->constEnd() ? &found.value() : nullptr;
            }
            const auto status = statuses.constFind(entry.paneId);
            info.members.append(teamMember(entry, crew, pane, status != statuses.constEnd() ? &status.value() : nullptr, tags));
        }
        teams.append(std::move(info));
    }
    return teams;
}

QList<CrewInfo> groupInfos(const std::vector<PaneEntry> &panes)
{
    QStringList keys;
    QHash<QString, QList<const PaneEntry *>> groups;
    for (const PaneEntry &pane : panes) {
        if (localNonEmpty(pane.crewId))
            continue;
        // A taken-over pane is filed under its home window: one now in @7 with home @3 joins the
        // group of @3.
        const QString key = pane.takeoverHomeWindowId ? *pane.takeoverHomeWindowId : pane.windowId;
        auto it = groups.find(key);
        // The hash has no useful order, so `keys` records the order in which windows were first
        // seen.
        if (it == groups.end()) {
            keys.append(key);
            it = groups.insert(key, {});
        }
        it->append(&pane);
    }

    QList<CrewInfo> entries;
    for (const QString &key : std::as_const(keys)) {
        const QList<const PaneEntry *> group = groups.value(key);
        // Only panes without a takeover home decide the window's kind, name and creation time. If
        // there are none, both tests below are false and the entry becomes a "terminal" named
        // "Terminal", though the taken-over panes are still its members.
        QList<const PaneEntry *> home;
        for (const PaneEntry *pane : group) {
            if (!pane->takeoverHomeWindowId)
                home.append(pane);
        }
        const bool hasAgent = std::any_of(home.cbegin(), home.cend(), [](const PaneEntry *p) {
            return CrewRules::hasDaemonAgentKind(p->agentKind) || CrewRules::isAgentKind(p->zav);
        });
        const bool solo = std::any_of(home.cbegin(), home.cend(), [](const PaneEntry *p) { return p->soloWindow == true; });
        // An agent outranks the solo mark: window @3 with both is a "group".
        const QString kind = hasAgent ? QStringLiteral("group") : solo ? QStringLiteral("solo") : QStringLiteral("terminal");

        CrewInfo info;
        // The kind is part of the id, so a window that gains its first agent goes from
        // "terminal:@3" to "group:@3" and anything remembered under the old id no longer matches.
        info.crewId = kind + QLatin1Char(':') + key;
        info.project = info.crewId;
        info.displayName = solo ? QStringLiteral("Solo") : home.isEmpty() ? QStringLiteral("Terminal") : home.first()->windowName;
        info.lifecycle = kind;
        info.isAgentGroup = hasAgent;
        info.isLooseWindow = !hasAgent;
        info.windowId = key;
        for (const PaneEntry *pane : std::as_const(home)) {
            if (pane->groupCreatedAt) {
                info.createdAt = pane->groupCreatedAt;
                break;
            }
        }
        // Unlike the creation time, the kind may come from any pane of the group, taken-over ones
        // included.
        for (const PaneEntry *pane : group) {
            if (pane->agentKind) {
                info.agentGroupKind = pane->agentKind;
                break;
            }
        }
        for (const PaneEntry *pane : group)
            info.members.append(localGroupMember(*pane));
        // Makes the member order independent of the order the panes arrive in. Ids are compared as
        // text, so "10" comes before "9".
        std::sort(info.members.begin(), info.members.end(), [](const CrewMember &a, const CrewMember &b) {
            return TextRules::compareCodePoints(a.paneId, b.paneId) < 0;
        });
        entries.append(std::move(info));
    }
    // Stable, so windows with equal names keep their first-seen order instead of swapping places
    // between loads.
    std::stable_sort(entries.begin(), entries.end(), [](const CrewInfo &a, const CrewInfo &b) {
        return CrewRules::finderCompare(a.shownName(), b.shownName()) < 0;
    });
    return entries;
}

QMap<QString, CrewPaneStatus> loadStatusFiles(const QString &folder)
{
    QMap<QString, CrewPaneStatus> statuses;
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::NoSort);
    for (const QString &name : names) {
        if (!name.startsWith(QLatin1String("status-")) || !name.endsWith(QLatin1String(".json")))
            continue;
        const OutsideFileReader::Result read = OutsideFileReader::readNow(folder + QLatin1Char('/') + name, kMaxFileBytes);
        if (!read.ok())
            continue;
        // The key is the pane id inside the file, not the file's name. If two files name the same
        // pane, the one read later replaces the other, and the unsorted listing does not fix which
        // that is.
        if (auto status = CrewPaneStatus::fromJson(read.bytes))
            statuses.insert(status->paneId, std::move(*status));
    }
    return statuses;
}

QMap<QString, TagKey> loadTagByPane(const QString &crewId, const QString &folder)
{
    // The id names one file of the folder, never a path.
    if (crewId.isEmpty() || crewId.contains(QLatin1Char('/')) || crewId == QLatin1String("..") || crewId.contains(QChar(0)))
        return {};
    // The team "abc" is read from router-abc.json in the folder.
    const OutsideFileReader::Result read =
        OutsideFileReader::readNow(folder + QStringLiteral("/router-") + crewId + QStringLiteral(".json"), kMaxFileBytes);
    if (!read.ok())
        return {};
    // Unparsable content gives the same empty map as an unreadable file, so the members simply get
    // no tags.
    return CrewRouterTags::fromJson(read.bytes).value_or(QMap<QString, TagKey>());
}

} // namespace CrewLocalRoster
