#pragma once

#include "DaemonQuitWork.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

class DaemonStatusCycle;
class DaemonTool;

// Quitting the app, which stops the daemon: what it would interrupt (live
// panes, or an agent or a phone connected), the confirmation that says so,
// and the stop, confirmed by a poll that finds the daemon gone (three at
// most). Part of the status poller, over the poller's collaborators.
class DaemonQuit : public QObject {
    Q_OBJECT
public:
    DaemonQuit(DaemonTool &tool, DaemonStatusCycle &status, QObject *parent = nullptr);

    // What quitting would interrupt now, with whether an agent runs. Each
    // completion runs once its work is done, only while this object lives.
    QCoro::Task<> inspect(bool agentRunning, std::function<void(DaemonQuitWork)> completion);
    // True once a poll confirms the daemon is gone; false (after an error
    // raised) when the stop failed or could not be confirmed.
    QCoro::Task<> stopDaemon(std::function<void(bool)> completion);
    static QString confirmationMessage(const DaemonQuitWork &work);
    static DaemonQuitWork work(const std::optional<QString> &panesJSON, bool hasAgentRunning, bool isActivelyServing);

Q_SIGNALS:
    void errorRaised(const QString &message);

private:
    void confirmStopped(int attempt, std::function<void(bool)> completion);

    DaemonTool &m_tool;
    DaemonStatusCycle &m_status;
};
