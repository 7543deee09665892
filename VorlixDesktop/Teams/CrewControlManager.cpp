/*
 * Keeps the roster of teams and groups for the selected machine and runs the commands that create,
 * change or remove them. loadRoster fetches the roster and applyRoster records which machine it
 * came from; commands that name a roster entry are held back until that machine is the selected
 * one. A command's method checks its input, sets a busy mark where it has one, and hands a task to
 * runCommand, which shows the outcome, reloads the roster if asked and then clears the mark.
 * loadRoster and runCommand check after each wait that the manager still exists.
 */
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
    // Cuts after a whole grapheme, not inside one. With `count` 3 and a text of a, b, a two-unit
    // emoji and c, the third grapheme starts at 2 and is 2 long, so left(4) keeps the emoji whole.
    // The views must point into `value` for the subtraction to hold, and `count` must be at least
    // 1 unless the text is empty.
    const QStringView last = characters.at(count - 1);
    return value.left(last.data() - value.data() + last.size());
}

// A command whose reply is only a sentence: it is shown, whatever it says.
QCoro::Task<CrewActions::Outcome> said(QCoro::Task<ActionOutcome> sentence)
{
    // The ok flag says nothing about success here: the sentence alone may tell of a failure.
    // Callers pass Reload::Always, so the roster is read again either way.
    co_return CrewActions::Outcome{true, co_await std::move(sentence)};
}

// A rename, which succeeds only when the reply says so.
QCoro::Task<CrewActions::Outcome> renamed(QCoro::Task<bool> reply, QString name)
{
    const bool ok = co_await std::move(reply);
    co_return CrewActions::Outcome{ok, ok ? ActionOutcome::done(QStringLiteral("window.name.renamed"), {name})
                                          : ActionOutcome::failed(QStringLiteral("window.name.rename_failed"))};
}

} // namespace

CrewControlManager::CrewControlManager(ActiveMachineStore &machines, CrewActions actions,
                                       std::function<bool()> hasUsableRelayCredential, QObject *parent)
    : QObject(parent),
      m_machines(machines),
      m_actions(std::move(actions)),
      m_hasUsableRelayCredential(std::move(hasUsableRelayCredential))
{
    // What is shown already is worded again in the new language.
    LanguageManager::follow(this, [this] {
        if (!m_loadState.text().isEmpty())
            Q_EMIT loadStateChanged();
        if (!m_actionOutcome.isNone())
            Q_EMIT actionOutcomeChanged();
        Q_EMIT spawnStateChanged();
        Q_EMIT groupSpawnStateChanged();
        Q_EMIT plainTerminalSpawnStateChanged();
    });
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
    // A load for this machine already under way is joined only while the state is Loading. With a
    // roster present the state is left as it is, so a second refresh then starts another load and
    // the newer one wins.
    const MachineTarget target = m_machines.target();
    if (m_loadState.kind() == LoadState::Kind::Loading && m_loadingTarget == target)
        return;
    if (m_crews.isEmpty())
        setLoadState(LoadState::loading());
    loadRoster();
}

void CrewControlManager::machineTargetChanged()
{
    if (m_rosterTarget && *m_rosterTarget != m_machines.target()) {
        // Clearing the target makes addressesSelectedMachine answer false until a roster of the
        // newly selected machine is in, which holds back commands that name the old entries.
        m_rosterTarget.reset();
        if (!m_crews.isEmpty()) {
            m_crews.clear();
            Q_EMIT crewsChanged();
        }
        // Not a reload of the roster shown: the other machine's entries go at once.
        if (m_loadState.kind() != LoadState::Kind::Loading)
            setLoadState(LoadState::idle());
    }
    refresh();
}

bool CrewControlManager::isCurrentLoad(quint64 generation, const MachineTarget &target) const
{
    // Say load 4 is waiting when another starts as 5: the reply to 4 is dropped even if it comes
    // last. The target is compared too, since the selection can change before a new load begins.
    return generation == m_loadGeneration && m_machines.target() == target;
}

// Returns true only when this very load put a roster in place; false covers a failure as well as a
// load overtaken by a newer one or by a change of machine. CrewConfirmations removes nothing until
// it gets true.
QCoro::Task<bool> CrewControlManager::loadRoster()
{
    QPointer<CrewControlManager> self(this);
    const quint64 generation = ++m_loadGeneration;
    MachineTarget target = m_machines.target();
    m_loadingTarget = target;
    // Copied into the coroutine so that the actions being awaited outlive the manager if it is
    // destroyed meanwhile.
    const CrewActions actions = m_actions;

    if (const auto daemonId = target.remoteId()) {
        const CrewRosterLoad::Outcome outcome = co_await CrewRosterLoad::remote(actions, *daemonId);
        if (!self || !isCurrentLoad(generation, target))
            co_return false;
        if (outcome.kind == CrewRosterLoad::Outcome::Kind::Roster) {
            setCrossDeviceNeedsApproval(false);
            applyRoster(outcome.roster, target);
            co_return true;
        }
        if (outcome.kind == CrewRosterLoad::Outcome::Kind::Failed) {
            // m_crews and m_rosterTarget are left alone, so the last good roster stays available
            // beside the failure.
            setLoadState(LoadState::failed(outcome.failure));
            co_return false;
        }
        // This device is not approved for the account's other computers: show this one.
        setCrossDeviceNeedsApproval(true);
        // `target` must change along with the selection, or isCurrentLoad would reject the local
        // roster below. m_loadingTarget is set before select() so that a refresh caused by the
        // switch recognizes this load while the state is Loading.
        target = MachineTarget::thisMac();
        m_loadingTarget = target;
        m_machines.select(target);
    } else if (m_crossDeviceNeedsApproval && !m_hasUsableRelayCredential()) {
        setCrossDeviceNeedsApproval(false);
    }

    const CrewRosterLoad::Outcome outcome = co_await CrewRosterLoad::local(actions);
    if (!self || !isCurrentLoad(generation, target))
        co_return false;
    if (outcome.kind != CrewRosterLoad::Outcome::Kind::Roster) {
        setLoadState(LoadState::failed(outcome.failure));
        co_return false;
    }
    applyRoster(outcome.roster, target);
    co_return true;
}

void CrewControlManager::applyRoster(const QList<CrewInfo> &roster, const MachineTarget &target)
{
    m_rosterTarget = target;
    if (roster != m_crews) {
        m_crews = roster;
        Q_EMIT crewsChanged();
    }
    setLoadState(roster.isEmpty() ? LoadState::empty() : LoadState::loaded());
}

bool CrewControlManager::addressesSelectedMachine() const
{
    return m_rosterTarget && *m_rosterTarget == m_machines.target();
}

std::optional<ActionOutcome> CrewControlManager::refusalForRemoteOnlyAction(const QString &action) const
{
    // Gives a refusal when a remote machine is selected and nothing when the local one is: the
    // callers are commands that run only on this machine. They ask this before
    // addressesSelectedMachine, so the user gets a reason rather than silence.
    const MachineTarget target = m_machines.target();
    if (target.isLocal())
        return std::nullopt;
    return ActionOutcome::failed(QStringLiteral("crew.message.remote_refusal"), {action, target.name()});
}

// --- creation ----------------------------------------------------------------

void CrewControlManager::spawn(const QString &project, int workerCount, const QString &model,
                               const std::optional<QString> &task, const QString &kind)
{
    const QString name = trimmed(project);
    if (name.isEmpty()) {
        setSpawnState(CrewSpawnState::failed(QStringLiteral("crew.message.project_required")));
        return;
    }
    if (workerCount < 1 || workerCount > 9) {
        setSpawnState(CrewSpawnState::failed(QStringLiteral("crew.message.worker_count_range")));
        return;
    }
    // The page refuses what the name rule refuses; so does the manager, in
    // the words of the project field.
    if (const auto problem = CrewRules::windowNameError(name)) {
        // The rule's length key becomes the project's length message; every other key is reported
        // as a character problem.
        setSpawnState(CrewSpawnState::failed(*problem == QLatin1String("window.name.length_error")
                                                 ? QStringLiteral("crew.message.project_length")
                                                 : QStringLiteral("crew.message.project_characters")));
        return;
    }
    if (m_spawnState.isSpawning())
        return;
    // Marked as spawning before the command starts: a QCoro task runs at once until its first
    // wait, so a command that finishes straight away would otherwise have its result overwritten.
    setSpawnState(CrewSpawnState::spawning());
    runCommand(m_actions.createTeam(m_machines.target(), name, workerCount, model, task, kind),
               {Shows::SpawnState, Reload::OnSuccess});
}


void CrewControlManager::spawnAgentGroup(int count, const QString &kind, const std::optional<QString> &name)
{
    // Leaves 2, 4, 6 and 8: 0 and 10 fail the range, 3 fails the remainder.
    if (count % 2 != 0 || count < 2 || count > 8) {
        setGroupSpawnState(CrewSpawnState::failed(QStringLiteral("crew.message.group_count_rule")));
        return;
    }
    if (name && !trimmed(*name).isEmpty()) {
        if (const auto problem = CrewRules::windowNameError(*name)) {
            setGroupSpawnState(CrewSpawnState::failed(*problem));
            return;
        }
    }
    if (m_groupSpawnState.isSpawning())
        return;
    setGroupSpawnState(CrewSpawnState::spawning());
    runCommand(m_actions.createGroup(m_machines.target(), count, kind, name), {Shows::GroupSpawnState, Reload::OnSuccess});
}


void CrewControlManager::addToAgentGroup(const CrewInfo &group)
{
    if (!group.isAgentGroup || !group.windowId || m_mutationInFlight || !addressesSelectedMachine())
        return;
    // One in-flight flag is shared by adding to, renaming and closing groups and by renaming
    // teams, so each of these blocks the others. The success flag is lowered here because
    // runCommand only raises it.
    setMutationInFlight(true);
    setMutationSucceeded(false);
    runCommand(m_actions.addToGroup(m_machines.target(), *group.windowId,
                                    group.agentGroupKind.value_or(QStringLiteral("claude"))),
               {Shows::Mutation, Reload::OnSuccess, Holds::Mutation});
}


void CrewControlManager::addWorkers(const QString &crewId, int count)
{
    // The stored id doubles as the lock: one addition runs at a time, whichever team it is for.
    if (m_addingWorkersCrewId || !addressesSelectedMachine())
        return;
    setAddingWorkersCrewId(crewId);
    runCommand(m_actions.addWorkers(m_machines.target(), crewId, count),
               {Shows::Message, Reload::OnSuccess, Holds::AddingWorkers});
}


void CrewControlManager::spawnPlainTerminal(const QString &label)
{
    if (m_plainTerminalSpawnState.isSpawning())
        return;
    const MachineTarget target = m_machines.target();
    if (!target.isLocal() && !m_hasUsableRelayCredential()) {
        setPlainTerminalSpawnState(CrewSpawnState::failed(QStringLiteral("crew.message.terminal_needs_sign_in")));
        return;
    }
    setPlainTerminalSpawnState(CrewSpawnState::spawning());
    // Trimmed first, so that leading spaces do not use up the 40 characters.
    runCommand(m_actions.spawnPlainTerminal(target, leftCharacters(trimmed(label), 40)),
               {Shows::PlainTerminalState, Reload::Never});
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
    // The group is addressed through one pane, unlike renameTeam, which uses the crew id; with no
    // pane there is nothing to address.
    const std::optional<QString> pane = CrewRules::groupTargetPane(group);
    if (!pane || m_mutationInFlight)
        return;
    setMutationInFlight(true);
    setMutationSucceeded(false);
    runCommand(renamed(m_actions.renameGroup(m_machines.target(), *pane, trimmed(name)), trimmed(name)),
               {Shows::Mutation, Reload::OnSuccess, Holds::Mutation});
}

void CrewControlManager::renameTeam(const CrewInfo &team, const QString &name)
{
    if (!team.isTeam() || CrewRules::windowNameError(name) || !addressesSelectedMachine() || m_mutationInFlight)
        return;
    setMutationInFlight(true);
    setMutationSucceeded(false);
    runCommand(renamed(m_actions.renameTeam(m_machines.target(), team.crewId, trimmed(name)), trimmed(name)),
               {Shows::Mutation, Reload::OnSuccess, Holds::Mutation});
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
    runCommand(m_actions.closeGroup(m_machines.target(), *group.windowId, *pane),
               {Shows::Mutation, Reload::OnSuccess, Holds::Mutation});
}


void CrewControlManager::closeLooseWindow(const QString &, const QString &windowId)
{
    if (const auto refusal = refusalForRemoteOnlyAction(LanguageManager::text(QStringLiteral("crew.action.close_terminal")))) {
        setActionOutcome(*refusal);
        return;
    }
    if (!addressesSelectedMachine())
        return;
    runCommand(m_actions.closeLooseWindow(windowId), {Shows::Message, Reload::OnSuccess});
}


void CrewControlManager::remove(const QString &crewId, const QString &project)
{
    if (m_removingCrewId)
        return;
    if (const auto refusal = refusalForRemoteOnlyAction(LanguageManager::text(QStringLiteral("crew.action.remove")))) {
        setActionOutcome(*refusal);
        return;
    }
    if (!addressesSelectedMachine())
        return;
    // Only the project travels: every team of it goes.
    QStringList going{crewId};
    // For a project with teams A and B, removing B gives the list B, A and sends the count 2.
    // Entries that are not teams are left out.
    for (const CrewInfo &info : std::as_const(m_crews)) {
        if (info.isTeam() && info.project == project && info.crewId != crewId)
            going << info.crewId;
    }
    // The mark stays set until the roster read that follows has ended; CrewConfirmations keeps its
    // removal from being confirmed while it is there.
    setRemovingCrewId(crewId, going);
    runCommand(said(m_actions.removeTeam(project, int(going.size()))), {Shows::Message, Reload::Always, Holds::Removing});
}


void CrewControlManager::route(const QString &crewId, const QString &taskId, const QString &brief)
{
    if (const auto refusal = refusalForRemoteOnlyAction(LanguageManager::text(QStringLiteral("crew.action.route")))) {
        setActionOutcome(*refusal);
        return;
    }
    // A task id of spaces is refused like an empty one, while the brief goes out exactly as given.
    const QString task = trimmed(taskId);
    if (task.isEmpty()) {
        setActionOutcome(ActionOutcome::failed(QStringLiteral("crew.message.task_id_required")));
        return;
    }
    if (!addressesSelectedMachine())
        return;
    runCommand(said(m_actions.route(crewId, task, brief)), {Shows::Message, Reload::Always});
}


void CrewControlManager::stopTask(const QString &crewId, const QString &paneId)
{
    if (const auto refusal = refusalForRemoteOnlyAction(LanguageManager::text(QStringLiteral("crew.action.stop")))) {
        setActionOutcome(*refusal);
        return;
    }
    // One request per pane at a time: a second press would complete the
    // task the first one dequeued.
    if (m_stoppingPaneIds.contains(paneId) || !addressesSelectedMachine())
        return;
    // Panes are marked one by one, so different panes can be stopped side by side.
    m_stoppingPaneIds.insert(paneId);
    Q_EMIT stoppingPaneIdsChanged();
    runCommand(said(m_actions.stop(crewId, paneId)), {Shows::Message, Reload::Always, Holds::StoppingPane, paneId});
}


// --- running a command -----------------------------------------------------------

QCoro::Task<void> CrewControlManager::runCommand(QCoro::Task<CrewActions::Outcome> command, CommandRun run)
{
    QPointer<CrewControlManager> self(this);
    const CrewActions::Outcome outcome = co_await std::move(command);
    if (!self)
        co_return;
    const auto spawnState = [&] { return outcome.ok ? CrewSpawnState::done(outcome.message) : CrewSpawnState::failed(outcome.message); };
    switch (run.shows) {
    case Shows::SpawnState:
        setSpawnState(spawnState());
        break;
    case Shows::GroupSpawnState:
        setGroupSpawnState(spawnState());
        break;
    case Shows::PlainTerminalState:
        setPlainTerminalSpawnState(spawnState());
        break;
    case Shows::Mutation:
        // Raised while the change still counts as in flight; the release below then tells
        // listeners such as CrewConfirmations, which find the result ready. A failure needs no
        // write, since the flag was lowered at the start.
        if (outcome.ok)
            setMutationSucceeded(true);
        setActionOutcome(outcome.message);
        break;
    case Shows::Message:
        setActionOutcome(outcome.message);
        break;
    }
    if (run.reload == Reload::Always || (run.reload == Reload::OnSuccess && outcome.ok)) {
        // The result is not used: a failed or overtaken reload must not keep the busy mark set for
        // good.
        co_await loadRoster();
        if (!self)
            co_return;
    }
    // Released once the roster shows what the command did.
    switch (run.holds) {
    case Holds::Nothing:
        break;
    case Holds::Mutation:
        setMutationInFlight(false);
        break;
    case Holds::AddingWorkers:
        setAddingWorkersCrewId(std::nullopt);
        break;
    case Holds::Removing:
        setRemovingCrewId(std::nullopt);
        break;
    case Holds::StoppingPane:
        // Only this command's pane is released; others may still be waiting for their reply.
        m_stoppingPaneIds.remove(run.paneId);
        Q_EMIT stoppingPaneIdsChanged();
        break;
    }
}

// --- setters -------------------------------------------------------------------

void CrewControlManager::setLoadState(const LoadState &state)
{
    // Like the setters below, this signals only a real change, so a reload that ends in the same
    // state does not disturb QML.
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

void CrewControlManager::setActionOutcome(const ActionOutcome &outcome)
{
    // An outcome equal to the one already held is not announced, so a repeated command with the
    // same message gives no new signal.
    if (outcome == m_actionOutcome)
        return;
    m_actionOutcome = outcome;
    Q_EMIT actionOutcomeChanged();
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
    // Id and list are compared and replaced together, so one signal covers both.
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
