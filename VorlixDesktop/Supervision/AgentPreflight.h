#pragma once

#include "AgentRunningCheck.h"

#include <QObject>

#include <QCoroTask>
#include <QString>

class DaemonTool;

// The agents' readiness check: whether tmux and an agent's binary are
// there and whether an agent runs. Every probe has its own time limit, so a
// check always ends, with its answer or with why it could not find out
// whether an agent runs. A check that finds tmux and no agent running may
// let the daemon attach to the agents' panes, once until the next pairing.
// Part of the status poller, which publishes what it found.
class AgentPreflight : public QObject {
    Q_OBJECT
public:
    explicit AgentPreflight(DaemonTool &tool, QObject *parent = nullptr);

    bool hasTmux() const { return m_hasTmux; }
    bool hasAgentBinary() const { return m_hasAgentBinary; }
    bool hasAgentRunning() const { return m_running.running; }
    bool checked() const { return m_checked; }
    // Why the last check could not find out whether an agent runs ("" when
    // it got its answer), worded when read: a language switch announces it again.
    QString problem() const;
    bool inFlight() const { return m_inFlight; }

    // One check; an idle result lets the daemon attach when `attachIfIdle`.
    QCoro::Task<> run(bool attachIfIdle);
    // Publishes one result (what a check found).
    void apply(bool hasTmux, bool hasAgentBinary, const AgentRunningCheck &running);
    // Lets the daemon attach to running agent panes, once until allowed again.
    QCoro::Task<> attemptAutoAttach();
    bool autoAttachAttempted() const { return m_autoAttachAttempted; }
    // A new pairing: the next idle check attaches again.
    void allowAutoAttachAgain() { m_autoAttachAttempted = false; }

Q_SIGNALS:
    void hasTmuxChanged();
    void hasAgentBinaryChanged();
    void hasAgentRunningChanged();
    void checkedChanged();
    void problemChanged();

private:
    DaemonTool &m_tool;
    bool m_hasTmux = false;
    bool m_hasAgentBinary = false;
    bool m_checked = false;
    bool m_inFlight = false;
    // The last check's answer about running agents, with its reason when it had none.
    AgentRunningCheck m_running;
    bool m_autoAttachAttempted = false;
};
