#include "CrewText.h"
#include "CrewControlManager.h"

#include "CrewRosterLoad.h"
#include "CrewRules.h"

#include <Account/ActiveMachineStore.h>
#include <Foundation/LanguageManager.h>
#include <Foundation/QmlStores.h>
#include <TerminalViewerCore/TextRules.h>

#include <QPointer>

namespace {

using CrewText::trimmed;



// The first `count` user-perceived characters.
QString leftCharacters(const QString &value, int count)
{
    const QList<QStringView> characters = TextRules::graphemes(value);
    if (characters.size() <= count)
        return value;
    const QStringView last = characters.at(count - 1);
    return value.left(last.data() - value.data() + last.size());
}

} // namespace

CrewControlManager::CrewControlManager(ActiveMachineStore &machines, CrewActions actions,
                                       std::function<bool()> hasUsableRelayCredential, QObject *parent)
    : QObject(parent),
      m_machines(machines),
      m_actions(std::move(actions)),
      m_hasUsableRelayCredential(std::move(hasUsableRelayCredential))
{
}

CrewControlManager *CrewControlManager::create(QQmlEngine *engine, QJSEngine *)
{
    return QmlStores::take<CrewControlManager>(engine);
}

std::optional<CrewInfo> CrewControlManager::entry(const QString &crewId) const
{
    for (const CrewInfo &info : m_crews) {
        if (info.crewId == crewId)
            return info;
    }
    return std::nullopt;
}

QStringList CrewControlManager::stoppingPaneIds() const
{
    QStringList ids(m_stoppingPaneIds.cbegin(), m_stoppingPaneIds.cend());
    ids.sort();
    return ids;
}

// --- roster ------------------------------------------------------------------

void CrewControlManager::refresh()
{
    const MachineTarget target = m_machines.target();
    if (m_loadState.kind() == CrewLoadState::Kind::Loading && m_loadingTarget == target)
        return;
    if (m_crews.isEmpty())
        setLoadState(CrewLoadState::loading());
    loadRoster();
}

void CrewControlManager::machineTargetChanged()
{
    if (m_rosterTarget && *m_rosterTarget != m_machines.target()) {
        m_rosterTarget.reset();
        if (!m_crews.isEmpty()) {
            m_crews.clear();
            Q_EMIT crewsChanged();
        }
        // Not a reload of the roster shown: the other machine's entries go at once.
        if (m_loadState.kind() != CrewLoadState::Kind::Loading)
            setLoadState(CrewLoadState::idle());
    }
    refresh();
}

bool CrewControlManager::isCurrentLoad(quint64 generation, const MachineTarget &target) const
{
    return generation == m_loadGeneration && m_machines.target() == target;
}

QCoro::Task<void> CrewControlManager::loadRoster()
{
    QPointer<CrewControlManager> self(this);
    const quint64 generation = ++m_loadGeneration;
    MachineTarget target = m_machines.target();
    m_loadingTarget = target;
    const CrewActions actions = m_actions;

    if (const auto daemonId = target.remoteId()) {
        const CrewRosterLoad::Outcome outcome = co_await CrewRosterLoad::remote(actions, *daemonId);
        if (!self || !isCurrentLoad(generation, target))
            co_return;
        if (outcome.kind == CrewRosterLoad::Outcome::Kind::Roster) {
            setCrossDeviceNeedsApproval(false);
            applyRoster(outcome.roster, target);
            co_return;
        }
        if (outcome.kind == CrewRosterLoad::Outcome::Kind::Failed) {
            setLoadState(CrewLoadState::failed(outcome.message));
            co_return;
        }
        // This device is not approved for the account's other computers: show this one.
        setCrossDeviceNeedsApproval(true);
        target = MachineTarget::thisMac();
        m_loadingTarget = target;
        m_machines.select(target);
    } else if (m_crossDeviceNeedsApproval && !m_hasUsableRelayCredential()) {
        setCrossDeviceNeedsApproval(false);
    }

    const CrewRosterLoad::Outcome outcome = co_await CrewRosterLoad::local(actions);
    if (!self || !isCurrentLoad(generation, target))
        co_return;
    if (outcome.kind == CrewRosterLoad::Outcome::Kind::Roster)
        applyRoster(outcome.roster, target);
    else
        setLoadState(CrewLoadState::failed(outcome.message));
}

void CrewControlManager::applyRoster(const QList<CrewInfo> &roster, const MachineTarget &target)
{
    m_rosterTarget = target;
    if (roster != m_crews) {
        m_crews = roster;
        Q_EMIT crewsChanged();
    }
    setLoadState(roster.isEmpty() ? CrewLoadState::empty() : CrewLoadState::loaded());
}

bool CrewControlManager::addressesSelectedMachine() const
{
    return m_rosterTarget && *m_rosterTarget == m_machines.target();
}

std::optional<QString> CrewControlManager::refusalForRemoteOnlyAction(const QString &action) const
{
    const MachineTarget target = m_machines.target();
    if (target.isLocal())
        return std::nullopt;
    return LanguageManager::text("crew.message.remote_refusal", {action, target.name()});
}

// --- creation ----------------------------------------------------------------

void CrewControlManager::spawn(const QString &project, int workerCount, const QString &model,
                               const std::optional<QString> &task, const QString &kind)
{
    const QString name = trimmed(project);
    if (name.isEmpty()) {
        setSpawnState(CrewSpawnState::failed(LanguageManager::text("crew.message.project_required")));
        return;
    }
    if (workerCount < 1 || workerCount > 9) {
        setSpawnState(CrewSpawnState::failed(LanguageManager::text("crew.message.worker_count_range")));
        return;
    }
    // The page refuses what the name rule refuses; so does the manager, in
    // the words of the project field.
    if (const auto problem = CrewRules::windowNameError(name)) {
        setSpawnState(CrewSpawnState::failed(LanguageManager::text(*problem == QLatin1String("window.name.length_error")
                                                      ? "crew.message.project_length"
                                                      : "crew.message.project_characters")));
        return;
    }
    if (m_spawnState.isSpawning())
        return;
    setSpawnState(CrewSpawnState::spawning());
    runSpawn(name, workerCount, model, task, kind);
}

QCoro::Task<void> CrewControlManager::runSpawn(QString project, int workerCount, QString model,
                                               std::optional<QString> task, QString kind)
{
    QPointer<CrewControlManager> self(this);
    const CrewActions::Outcome outcome =
        co_await m_actions.createTeam(m_machines.target(), project, workerCount, model, task, kind);
    if (!self)
        co_return;
    setSpawnState(outcome.ok ? CrewSpawnState::done(outcome.message) : CrewSpawnState::failed(outcome.message));
    if (outcome.ok)
        co_await loadRoster();
}

void CrewControlManager::spawnAgentGroup(int count, const QString &kind, const std::optional<QString> &name)
{
    if (count % 2 != 0 || count < 2 || count > 8) {
        setGroupSpawnState(CrewSpawnState::failed(LanguageManager::text("crew.message.group_count_rule")));
        return;
    }
    if (name && !trimmed(*name).isEmpty()) {
        if (const auto problem = CrewRules::windowNameError(*name)) {
            setGroupSpawnState(CrewSpawnState::failed(LanguageManager::text(problem->toLatin1().constData())));
            return;
        }
    }
    if (m_groupSpawnState.isSpawning())
        return;
    setGroupSpawnState(CrewSpawnState::spawning());
    runSpawnAgentGroup(m_machines.target(), count, kind, name);
}

QCoro::Task<void> CrewControlManager::runSpawnAgentGroup(MachineTarget target, int count, QString kind,
                                                         std::optional<QString> name)
{
    QPointer<CrewControlManager> self(this);
    const CrewActions::Outcome outcome = co_await m_actions.createGroup(target, count, kind, name);
    if (!self)
        co_return;
    setGroupSpawnState(outcome.ok ? CrewSpawnState::done(outcome.message) : CrewSpawnState::failed(outcome.message));
    if (outcome.ok)
        co_await loadRoster();
}

void CrewControlManager::addToAgentGroup(const CrewInfo &group)
{
    if (!group.isAgentGroup || !group.windowId || m_mutationInFlight || !addressesSelectedMachine())
        return;
    setMutationInFlight(true);
    setMutationSucceeded(false);
    runAddToAgentGroup(*group.windowId, group.agentGroupKind.value_or(QStringLiteral("claude")));
}

QCoro::Task<void> CrewControlManager::runAddToAgentGroup(QString windowId, QString kind)
{
    QPointer<CrewControlManager> self(this);
    const CrewActions::Outcome outcome = co_await m_actions.addToGroup(m_machines.target(), windowId, kind);
    if (!self)
        co_return;
    if (outcome.ok) {
        setMutationSucceeded(true);
        setActionMessage(outcome.message);
        co_await loadRoster();
        if (!self)
            co_return;
    } else {
        setActionMessage(outcome.message);
    }
    setMutationInFlight(false);
}

void CrewControlManager::addWorkers(const QString &crewId, int count)
{
    if (m_addingWorkersCrewId || !addressesSelectedMachine())
        return;
    setAddingWorkersCrewId(crewId);
    runAddWorkers(m_machines.target(), crewId, count);
}

QCoro::Task<void> CrewControlManager::runAddWorkers(MachineTarget target, QString crewId, int count)
{
    QPointer<CrewControlManager> self(this);
    const CrewActions::Outcome outcome = co_await m_actions.addWorkers(target, crewId, count);
    if (!self)
        co_return;
    setActionMessage(outcome.message);
    if (outcome.ok) {
        co_await loadRoster();
        if (!self)
            co_return;
    }
    setAddingWorkersCrewId(std::nullopt);
}

void CrewControlManager::spawnPlainTerminal(const QString &label)
{
    if (m_plainTerminalSpawnState.isSpawning())
        return;
    const MachineTarget target = m_machines.target();
    if (!target.isLocal() && !m_hasUsableRelayCredential()) {
        setPlainTerminalSpawnState(CrewSpawnState::failed(LanguageManager::text("crew.message.terminal_needs_sign_in")));
        return;
    }
    setPlainTerminalSpawnState(CrewSpawnState::spawning());
    runSpawnPlainTerminal(target, leftCharacters(trimmed(label), 40));
}

QCoro::Task<void> CrewControlManager::runSpawnPlainTerminal(MachineTarget target, QString windowName)
{
    QPointer<CrewControlManager> self(this);
    const CrewActions::Outcome outcome = co_await m_actions.spawnPlainTerminal(target, windowName);
    if (!self)
        co_return;
    setPlainTerminalSpawnState(outcome.ok ? CrewSpawnState::done(outcome.message)
                                          : CrewSpawnState::failed(outcome.message));
}

QCoro::Task<std::optional<ServedModelCatalog>> CrewControlManager::loadModelCatalog()
{
    const CrewActions actions = m_actions;
    co_return co_await actions.modelCatalog(m_machines.target());
}

// --- changes -----------------------------------------------------------------

void CrewControlManager::renameAgentGroup(const CrewInfo &group, const QString &name)
{
    if (!group.isAgentGroup || CrewRules::windowNameError(name) || !addressesSelectedMachine())
        return;
    const std::optional<QString> pane = CrewRules::groupTargetPane(group);
    if (!pane || m_mutationInFlight)
        return;
    setMutationInFlight(true);
    setMutationSucceeded(false);
    runRename(true, *pane, trimmed(name));
}

void CrewControlManager::renameTeam(const CrewInfo &team, const QString &name)
{
    if (!team.isTeam() || CrewRules::windowNameError(name) || !addressesSelectedMachine() || m_mutationInFlight)
        return;
    setMutationInFlight(true);
    setMutationSucceeded(false);
    runRename(false, team.crewId, trimmed(name));
}

QCoro::Task<void> CrewControlManager::runRename(bool group, QString key, QString name)
{
    QPointer<CrewControlManager> self(this);
    const MachineTarget target = m_machines.target();
    // A reply that says "ok": false is a failure, as is any error.
    const bool renamed = group ? co_await m_actions.renameGroup(target, key, name)
                               : co_await m_actions.renameTeam(target, key, name);
    if (!self)
        co_return;
    if (!renamed) {
        setActionMessage(LanguageManager::text("window.name.rename_failed"));
        setMutationInFlight(false);
        co_return;
    }
    setActionMessage(LanguageManager::text("window.name.renamed", {name}));
    setMutationSucceeded(true);
    co_await loadRoster();
    if (!self)
        co_return;
    setMutationInFlight(false);
}

void CrewControlManager::closeAgentGroup(const CrewInfo &group)
{
    if (!group.isAgentGroup || !group.windowId || !addressesSelectedMachine())
        return;
    const std::optional<QString> pane = CrewRules::groupTargetPane(group);
    if (!pane || m_mutationInFlight)
        return;
    setMutationInFlight(true);
    setMutationSucceeded(false);
    runCloseAgentGroup(*group.windowId, *pane);
}

QCoro::Task<void> CrewControlManager::runCloseAgentGroup(QString windowId, QString paneId)
{
    QPointer<CrewControlManager> self(this);
    const CrewActions::Outcome outcome = co_await m_actions.closeGroup(m_machines.target(), windowId, paneId);
    if (!self)
        co_return;
    if (!outcome.ok) {
        setActionMessage(outcome.message);
        setMutationInFlight(false);
        co_return;
    }
    setMutationSucceeded(true);
    setActionMessage(outcome.message);
    co_await loadRoster();
    if (!self)
        co_return;
    setMutationInFlight(false);
}

void CrewControlManager::closeLooseWindow(const QString &, const QString &windowId)
{
    if (const auto refusal = refusalForRemoteOnlyAction(LanguageManager::text("crew.action.close_terminal"))) {
        setActionMessage(*refusal);
        return;
    }
    if (!addressesSelectedMachine())
        return;
    runCloseLooseWindow(windowId);
}

QCoro::Task<void> CrewControlManager::runCloseLooseWindow(QString windowId)
{
    QPointer<CrewControlManager> self(this);
    const CrewActions::Outcome outcome = co_await m_actions.closeLooseWindow(windowId);
    if (!self)
        co_return;
    setActionMessage(outcome.message);
    if (outcome.ok)
        co_await loadRoster();
}

void CrewControlManager::remove(const QString &crewId, const QString &project)
{
    if (m_removingCrewId)
        return;
    if (const auto refusal = refusalForRemoteOnlyAction(LanguageManager::text("crew.action.remove"))) {
        setActionMessage(*refusal);
        return;
    }
    if (!addressesSelectedMachine())
        return;
    // Only the project travels: every team of it goes.
    QStringList going{crewId};
    for (const CrewInfo &info : std::as_const(m_crews)) {
        if (info.isTeam() && info.project == project && info.crewId != crewId)
            going << info.crewId;
    }
    setRemovingCrewId(crewId, going);
    runRemove(project, int(going.size()));
}

QCoro::Task<void> CrewControlManager::runRemove(QString project, int teams)
{
    QPointer<CrewControlManager> self(this);
    const QString outcome = co_await m_actions.removeTeam(project, teams);
    if (!self)
        co_return;
    setActionMessage(outcome);
    // Released once the roster shows what the removal did: a card of a team
    // that went never offers its Remove again.
    co_await loadRoster();
    if (!self)
        co_return;
    setRemovingCrewId(std::nullopt);
}

void CrewControlManager::route(const QString &crewId, const QString &taskId, const QString &brief)
{
    if (const auto refusal = refusalForRemoteOnlyAction(LanguageManager::text("crew.action.route"))) {
        setActionMessage(*refusal);
        return;
    }
    const QString task = trimmed(taskId);
    if (task.isEmpty()) {
        setActionMessage(LanguageManager::text("crew.message.task_id_required"));
        return;
    }
    if (!addressesSelectedMachine())
        return;
    runRoute(crewId, task, brief);
}

QCoro::Task<void> CrewControlManager::runRoute(QString crewId, QString taskId, QString brief)
{
    QPointer<CrewControlManager> self(this);
    const QString outcome = co_await m_actions.route(crewId, taskId, brief);
    if (!self)
        co_return;
    setActionMessage(outcome);
    co_await loadRoster();
}

void CrewControlManager::stopTask(const QString &crewId, const QString &paneId)
{
    if (const auto refusal = refusalForRemoteOnlyAction(LanguageManager::text("crew.action.stop"))) {
        setActionMessage(*refusal);
        return;
    }
    // One request per pane at a time: a second press would complete the
    // task the first one dequeued.
    if (m_stoppingPaneIds.contains(paneId) || !addressesSelectedMachine())
        return;
    m_stoppingPaneIds.insert(paneId);
    Q_EMIT stoppingPaneIdsChanged();
    runStop(crewId, paneId);
}

QCoro::Task<void> CrewControlManager::runStop(QString crewId, QString paneId)
{
    QPointer<CrewControlManager> self(this);
    const QString outcome = co_await m_actions.stop(crewId, paneId);
    if (!self)
        co_return;
    setActionMessage(outcome);
    co_await loadRoster();
    if (!self)
        co_return;
    // Released once the roster shows what the stop did.
    m_stoppingPaneIds.remove(paneId);
    Q_EMIT stoppingPaneIdsChanged();
}

// --- setters -------------------------------------------------------------------

void CrewControlManager::setLoadState(const CrewLoadState &state)
{
    if (state == m_loadState)
        return;
    m_loadState = state;
    Q_EMIT loadStateChanged();
}

void CrewControlManager::setSpawnState(const CrewSpawnState &state)
{
    if (state == m_spawnState)
        return;
    m_spawnState = state;
    Q_EMIT spawnStateChanged();
}

void CrewControlManager::setGroupSpawnState(const CrewSpawnState &state)
{
    if (state == m_groupSpawnState)
        return;
    m_groupSpawnState = state;
    Q_EMIT groupSpawnStateChanged();
}

void CrewControlManager::setPlainTerminalSpawnState(const CrewSpawnState &state)
{
    if (state == m_plainTerminalSpawnState)
        return;
    m_plainTerminalSpawnState = state;
    Q_EMIT plainTerminalSpawnStateChanged();
}

void CrewControlManager::setActionMessage(std::optional<QString> message)
{
    if (message == m_actionMessage)
        return;
    m_actionMessage = std::move(message);
    Q_EMIT actionMessageChanged();
}

void CrewControlManager::setMutationInFlight(bool inFlight)
{
    if (inFlight == m_mutationInFlight)
        return;
    m_mutationInFlight = inFlight;
    Q_EMIT mutationInFlightChanged();
}

void CrewControlManager::setMutationSucceeded(bool succeeded)
{
    if (succeeded == m_mutationSucceeded)
        return;
    m_mutationSucceeded = succeeded;
    Q_EMIT mutationSucceededChanged();
}

void CrewControlManager::setCrossDeviceNeedsApproval(bool needed)
{
    if (needed == m_crossDeviceNeedsApproval)
        return;
    m_crossDeviceNeedsApproval = needed;
    Q_EMIT crossDeviceNeedsApprovalChanged();
}

void CrewControlManager::setRemovingCrewId(std::optional<QString> crewId, QStringList crewIds)
{
    if (crewId == m_removingCrewId && crewIds == m_removingCrewIds)
        return;
    m_removingCrewId = std::move(crewId);
    m_removingCrewIds = std::move(crewIds);
    Q_EMIT removingCrewIdChanged();
}

void CrewControlManager::setAddingWorkersCrewId(std::optional<QString> crewId)
{
    if (crewId == m_addingWorkersCrewId)
        return;
    m_addingWorkersCrewId = std::move(crewId);
    Q_EMIT addingWorkersCrewIdChanged();
}
