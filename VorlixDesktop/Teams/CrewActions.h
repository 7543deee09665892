#pragma once

#include "CrewCommandRunner.h"

#include <Foundation/ActionOutcome.h>
#include <Account/MachineTarget.h>
#include <ControlPlaneCore/AgentConfigEntry.h>
#include <ControlPlaneCore/ServedModelCatalog.h>
#include <RelayClientCore/RelayClient.h>

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ControlPlaneClient;

// What each agent-team command does on the machine it is given: this
// computer's tool, scripts and control socket, or the relay for another
// computer. Every call reports its outcome (worded when shown) and never throws.
// A value: each call works on its own copy, so a call in flight never
// reaches into an owner that has gone.
class CrewActions {
public:
    struct Outcome {
        bool ok = false;
        ActionOutcome message;
    };
    using RelayClientFactory = std::function<RelayClient()>;

    CrewActions(std::shared_ptr<ControlPlaneClient> client, CrewCommandRunner runner, RelayClientFactory relay);

    // Creation (the success sentence, or the failure's).
    QCoro::Task<Outcome> createTeam(MachineTarget target, QString project, int workers, QString model,
                                    std::optional<QString> task, QString kind) const;
    QCoro::Task<Outcome> createGroup(MachineTarget target, int count, QString kind, std::optional<QString> name) const;
    QCoro::Task<Outcome> addToGroup(MachineTarget target, QString windowId, QString kind) const;
    QCoro::Task<Outcome> addWorkers(MachineTarget target, QString crewId, int count) const;
    QCoro::Task<Outcome> spawnPlainTerminal(MachineTarget target, QString windowName) const;
    // None on another computer, or when the daemon cannot say.
    QCoro::Task<std::optional<ServedModelCatalog>> modelCatalog(MachineTarget target) const;
    QCoro::Task<std::optional<std::vector<AgentConfigEntry>>> agentConfig() const;

    // Changes. A rename succeeds only when the reply says "ok": true.
    QCoro::Task<bool> renameGroup(MachineTarget target, QString paneId, QString name) const;
    QCoro::Task<bool> renameTeam(MachineTarget target, QString crewId, QString name) const;
    QCoro::Task<Outcome> closeGroup(MachineTarget target, QString windowId, QString paneId) const;
    QCoro::Task<Outcome> closeLooseWindow(QString windowId) const;
    // The daemon removes every team of the project; the sentence says how
    // many went (its count, else `expected`: the teams the roster held).
    QCoro::Task<ActionOutcome> removeTeam(QString project, int expected) const;
    QCoro::Task<ActionOutcome> route(QString crewId, QString taskId, QString brief) const;
    QCoro::Task<ActionOutcome> stop(QString crewId, QString paneId) const;

    const CrewCommandRunner &runner() const { return m_runner; }
    std::shared_ptr<ControlPlaneClient> client() const { return m_client; }
    RelayClient relayClient() const { return m_relay(); }

private:
    // The tool's run with `args`; the failure through the runner's rule
    // (`fallbackKey` when the tool printed nothing).
    QCoro::Task<Outcome> runTool(QStringList args, QString fallbackKey, bool checkPresent) const;
    QCoro::Task<ActionOutcome> runRouter(QStringList args, ActionOutcome success, QString fallbackKey) const;

    std::shared_ptr<ControlPlaneClient> m_client;
    CrewCommandRunner m_runner;
    RelayClientFactory m_relay;
};
