#pragma once

#include "CommandOutcome.h"

#include <nlohmann/json_fwd.hpp>

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <optional>

#include "TmuxClient.h"

class TmuxSource;

// The daemon's agent teams and agent groups as real tmux panes: a team is a
// window of its own with a manager pane and its workers, an agent group a
// window of agent panes without a manager. The panes carry what the daemon
// knows of them as tmux user options ("@vorlix-crew-id", "@vorlix-crew-role",
// "@vorlix-agent-kind", "@vorlix-model"; on a group's window
// "@vorlix-window-kind" and "@vorlix-group-created-at"), so the pane list
// reports them. Teams are kept in the registry file, each team's tasks in its
// router file, one status file per team pane, all under "<home>/crew".
// Thread-safe: every change of those files runs under one lock.
class CrewWorkshop {
public:
    // The teams live on the tmux server `source` mirrors, as it is when each command starts.
    explicit CrewWorkshop(TmuxSource &source);

    // "crew" {"action": ...}: "create", "add-worker", "disband", "rename",
    // "route", "complete"; "agent-group" {"action": "create" | "add"};
    // "agent-group-rename".
    CommandOutcome crew(const QString &action, const nlohmann::json &args);
    CommandOutcome agentGroup(const QString &action, const nlohmann::json &args);
    CommandOutcome renameGroup(const nlohmann::json &args);

    struct PaneFacts {
        QString crewId;
        QString project;
        QString task;
    };
    // For the pane list: the project of each team pane's team and the task
    // routed to it, for the pane that bears that team's id.
    QHash<QString, PaneFacts> paneFacts();

    // Opens a window in the daemon's session (made on first use) and returns
    // its first pane's id.
    static std::optional<QString> spawnWindow(const TmuxClient &tmux, const QString &windowName, QString *error);

private:
    CommandOutcome create(const nlohmann::json &args);
    CommandOutcome addWorkers(const nlohmann::json &args);
    CommandOutcome disband(const nlohmann::json &args);
    CommandOutcome rename(const nlohmann::json &args);
    CommandOutcome route(const nlohmann::json &args);
    CommandOutcome complete(const nlohmann::json &args);
    CommandOutcome createGroup(const nlohmann::json &args);
    CommandOutcome addToGroup(const nlohmann::json &args);

    // Splits `count` more panes into the window of `anchorPane`, tiled; their ids.
    std::optional<QStringList> splitPanes(const QString &anchorPane, int count, QString *error);
    void setPaneOption(const QString &paneId, const QString &name, const QString &value);
    void setWindowOption(const QString &target, const QString &name, const QString &value);
    // Kills the panes; with a team's id, only those that bear it.
    void killPanes(const QStringList &paneIds, const QString &crewId = {});
    // The server this command works on: the one mirrored as it starts.
    void useMirroredServer();
    void writeStatus(const QString &paneId, const QString &role, const QString &model);
    void removeStatus(const QString &paneId);

    TmuxSource &m_source;
    QMutex m_mutex;
    std::optional<TmuxClient> m_tmux;  // under m_mutex
};
