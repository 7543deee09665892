/*
 * Declares the requests that act on another Mac's teams, groups, board and terminals, each
 * returned as a QCoro task that the caller awaits. Most changes come back as a CrewCreateResult,
 * while the board gives a list of rows and a new terminal gives its pane id. The three static
 * functions need no client and only turn a status and the server's answer into text. Arguments
 * passed by reference, and the object itself, must stay alive until the task finishes, because a
 * coroutine stores a reference parameter as a reference and not as a copy.
 */
#pragma once

#include "RelayClientPart.h"

#include <RelayClientCore/CrewCreateResult.h>
#include <RelayClientCore/RemoteSessionRow.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <cstdint>
#include <optional>

// Another Mac's agent teams, agent groups, plain terminals and session
// board, with the sentences that word their failures. Part of RelayClient.
class RelayClientTeams : public RelayClientPart<RelayClientTeams> {
public:
    using RemoteSessionRow = ::RemoteSessionRow;
    using CrewCreateResult = ::CrewCreateResult;
    QCoro::Task<QList<RemoteSessionRow>> fetchCrewSessions(int64_t daemonId) const;
    QCoro::Task<CrewCreateResult> createCrew(std::optional<int64_t> daemonId, const QString &project,
                                             int64_t workerCount, const QString &model,
                                             const std::optional<QString> &task, const QString &kind) const;
    // Targets a team by its crewId; the agent group calls below take a window or pane id instead,
    // and all of these are QStrings, so the compiler does not catch a mix-up.
    QCoro::Task<CrewCreateResult> addCrewWorkers(std::optional<int64_t> daemonId, const QString &crewId,
                                                 int64_t count) const;
    // daemonId and count have the same type and stand side by side, so swapping them compiles
    // without complaint.
    QCoro::Task<CrewCreateResult> createAgentGroup(int64_t daemonId, int64_t count, const QString &kind,
                                                   const std::optional<QString> &name) const;
    // Adding takes the group's windowId, whereas renaming and closing a group take a paneId.
    QCoro::Task<CrewCreateResult> addToAgentGroup(int64_t daemonId, const QString &windowId, const QString &kind,
                                                  int64_t count) const;
    QCoro::Task<CrewCreateResult> renameAgentGroup(int64_t daemonId, const QString &paneId, const QString &name) const;
    QCoro::Task<CrewCreateResult> renameCrew(int64_t daemonId, const QString &crewId, const QString &displayName) const;
    QCoro::Task<CrewCreateResult> closeAgentGroup(int64_t daemonId, const QString &paneId) const;
    // Returns the new pane's id.
    QCoro::Task<QString> spawnPlainTerminal(const std::optional<QString> &windowName,
                                            std::optional<int64_t> daemonId) const;
    QCoro::Task<void> putAgentRoot(const QString &path) const;
    // The one sentence for a failed team, board or terminal request.
    static QString crewErrorMessage(int status, const QByteArray &data);
    // Takes an error text already read from the reply, unlike crewErrorMessage, which is given the
    // raw body.
    static QString crewFailureMessage(int status, const std::optional<QString> &serverError);
    static QString spawnFailureMessage(int status, const std::optional<QString> &serverError);

protected:
    // Protected, so this part exists only as the base of a larger class.
    RelayClientTeams() = default;
};
