#pragma once

#include "CrewActions.h"
#include "CrewInfo.h"
#include "CrewSpawnState.h"

#include <Account/MachineTarget.h>
#include <Foundation/LoadState.h>

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class ActiveMachineStore;
class QJSEngine;
class QQmlEngine;

// The model behind the Agent Team page: the roster of the machine the
// interface acts on (this computer's from the daemon's registry, panes and
// files, another computer's from the relay) and the state of every command
// the page starts. Commands never throw: each reports its outcome in
// `actionOutcome` or a spawn state (worded when shown), and a command with a busy mark drops a
// second request of its kind while the first runs.
//
// Loads are versioned: each load has a generation and the machine it was
// started for, and a result is published only while it is the newest load
// and that machine is still the one selected, so a roster never shows (and
// no command ever addresses the window ids of) another machine. GUI thread
// only; the app makes one and hands it to the page.
class CrewControlManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(LoadState loadState READ loadState NOTIFY loadStateChanged)
    Q_PROPERTY(CrewSpawnState spawnState READ spawnState NOTIFY spawnStateChanged)
    Q_PROPERTY(CrewSpawnState groupSpawnState READ groupSpawnState NOTIFY groupSpawnStateChanged)
    Q_PROPERTY(CrewSpawnState plainTerminalSpawnState READ plainTerminalSpawnState NOTIFY plainTerminalSpawnStateChanged)
    Q_PROPERTY(ActionOutcome actionOutcome READ actionOutcome NOTIFY actionOutcomeChanged)
    Q_PROPERTY(bool mutationInFlight READ mutationInFlight NOTIFY mutationInFlightChanged)
    Q_PROPERTY(bool mutationSucceeded READ mutationSucceeded NOTIFY mutationSucceededChanged)
    Q_PROPERTY(bool crossDeviceNeedsApproval READ crossDeviceNeedsApproval NOTIFY crossDeviceNeedsApprovalChanged)
    Q_PROPERTY(QString removingCrewId READ removingCrewIdText NOTIFY removingCrewIdChanged)
    // Every team the running removal takes (teams go by project).
    Q_PROPERTY(QStringList removingCrewIds READ removingCrewIds NOTIFY removingCrewIdChanged)
    Q_PROPERTY(QString addingWorkersCrewId READ addingWorkersCrewIdText NOTIFY addingWorkersCrewIdChanged)
    // The panes whose Stop request runs; their Stop buttons are disabled.
    Q_PROPERTY(QStringList stoppingPaneIds READ stoppingPaneIds NOTIFY stoppingPaneIdsChanged)
public:
    CrewControlManager(ActiveMachineStore &machines, CrewActions actions,
                       std::function<bool()> hasUsableRelayCredential, QObject *parent = nullptr);
    static CrewControlManager *create(QQmlEngine *engine, QJSEngine *);

    const QList<CrewInfo> &crews() const { return m_crews; }
    std::optional<CrewInfo> entry(const QString &crewId) const;
    // The machine the published roster belongs to (none before the first).
    const std::optional<MachineTarget> &rosterTarget() const { return m_rosterTarget; }
    const LoadState &loadState() const { return m_loadState; }
    const CrewSpawnState &spawnState() const { return m_spawnState; }
    const CrewSpawnState &groupSpawnState() const { return m_groupSpawnState; }
    const CrewSpawnState &plainTerminalSpawnState() const { return m_plainTerminalSpawnState; }
    const ActionOutcome &actionOutcome() const { return m_actionOutcome; }
    bool mutationInFlight() const { return m_mutationInFlight; }
    bool mutationSucceeded() const { return m_mutationSucceeded; }
    bool crossDeviceNeedsApproval() const { return m_crossDeviceNeedsApproval; }
    const std::optional<QString> &removingCrewId() const { return m_removingCrewId; }
    QString removingCrewIdText() const { return m_removingCrewId.value_or(QString()); }
    const QStringList &removingCrewIds() const { return m_removingCrewIds; }
    const std::optional<QString> &addingWorkersCrewId() const { return m_addingWorkersCrewId; }
    QString addingWorkersCrewIdText() const { return m_addingWorkersCrewId.value_or(QString()); }
    QStringList stoppingPaneIds() const;
    const CrewActions &actions() const { return m_actions; }

    // --- roster -------------------------------------------------------------
    // Loads the selected machine's roster unless a load for it runs; the
    // loading state shows only while no roster is shown.
    Q_INVOKABLE void refresh();
    // The selected machine changed: a roster of another machine is taken
    // down at once, and the new machine's loads.
    void machineTargetChanged();
    // The roster load every command ends with (refresh() starts one too):
    // true when the roster it read is the one published now.
    QCoro::Task<bool> loadRoster();

    // --- creation -----------------------------------------------------------
    void spawn(const QString &project, int workerCount, const QString &model, const std::optional<QString> &task,
               const QString &kind);
    void spawnAgentGroup(int count, const QString &kind, const std::optional<QString> &name);
    void addToAgentGroup(const CrewInfo &group);
    void addWorkers(const QString &crewId, int count);
    void spawnPlainTerminal(const QString &label);
    QCoro::Task<std::optional<ServedModelCatalog>> loadModelCatalog();

    // --- changes ------------------------------------------------------------
    void renameAgentGroup(const CrewInfo &group, const QString &name);
    void renameTeam(const CrewInfo &team, const QString &name);
    void closeAgentGroup(const CrewInfo &group);
    void closeLooseWindow(const QString &crewId, const QString &windowId);
    void remove(const QString &crewId, const QString &project);
    void route(const QString &crewId, const QString &taskId, const QString &brief);
    void stopTask(const QString &crewId, const QString &paneId);

    // The page's own writes: the dismissed banner and the closed forms.
    Q_INVOKABLE void clearActionOutcome() { setActionOutcome({}); }
    void setSpawnState(const CrewSpawnState &state);
    void setGroupSpawnState(const CrewSpawnState &state);
    void setPlainTerminalSpawnState(const CrewSpawnState &state);

    // None when this computer is selected, else the one refusal.
    std::optional<ActionOutcome> refusalForRemoteOnlyAction(const QString &action) const;

Q_SIGNALS:
    void crewsChanged();
    void loadStateChanged();
    void spawnStateChanged();
    void groupSpawnStateChanged();
    void plainTerminalSpawnStateChanged();
    void actionOutcomeChanged();
    void mutationInFlightChanged();
    void mutationSucceededChanged();
    void crossDeviceNeedsApprovalChanged();
    void removingCrewIdChanged();
    void addingWorkersCrewIdChanged();
    void stoppingPaneIdsChanged();

private:
    void applyRoster(const QList<CrewInfo> &roster, const MachineTarget &target);
    bool isCurrentLoad(quint64 generation, const MachineTarget &target) const;
    void setLoadState(const LoadState &state);
    void setActionOutcome(const ActionOutcome &outcome);
    void setMutationInFlight(bool inFlight);
    void setMutationSucceeded(bool succeeded);
    void setCrossDeviceNeedsApproval(bool needed);
    void setRemovingCrewId(std::optional<QString> crewId, QStringList crewIds = {});
    void setAddingWorkersCrewId(std::optional<QString> crewId);
    // Whether the entry's ids belong to the machine selected now.
    bool addressesSelectedMachine() const;

    // How a command's outcome shows, whether the roster is read again after
    // it, and what the command holds until then.
    enum class Shows { SpawnState, GroupSpawnState, PlainTerminalState, Mutation, Message };
    enum class Reload { Never, OnSuccess, Always };
    enum class Holds { Nothing, Mutation, AddingWorkers, Removing, StoppingPane };
    struct CommandRun {
        Shows shows;
        Reload reload;
        Holds holds = Holds::Nothing;
        QString paneId = {};  // StoppingPane
    };
    QCoro::Task<void> runCommand(QCoro::Task<CrewActions::Outcome> command, CommandRun run);

    ActiveMachineStore &m_machines;
    CrewActions m_actions;
    std::function<bool()> m_hasUsableRelayCredential;

    QList<CrewInfo> m_crews;
    std::optional<MachineTarget> m_rosterTarget;
    LoadState m_loadState = LoadState::idle();
    quint64 m_loadGeneration = 0;
    std::optional<MachineTarget> m_loadingTarget;
    CrewSpawnState m_spawnState = CrewSpawnState::idle();
    CrewSpawnState m_groupSpawnState = CrewSpawnState::idle();
    CrewSpawnState m_plainTerminalSpawnState = CrewSpawnState::idle();
    ActionOutcome m_actionOutcome;
    bool m_mutationInFlight = false;
    bool m_mutationSucceeded = false;
    bool m_crossDeviceNeedsApproval = false;
    std::optional<QString> m_removingCrewId;
    QStringList m_removingCrewIds;
    std::optional<QString> m_addingWorkersCrewId;
    QSet<QString> m_stoppingPaneIds;
};
