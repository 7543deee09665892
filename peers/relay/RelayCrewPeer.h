#pragma once

#include "RelayPeerReply.h"
#include "RelayPeerRequest.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>

class RelayPeer;

// Another computer's agent teams on a relay peer: each daemon id has a board
// of pane rows (RemoteSessionRow JSON objects) that the commands change.
// Served:
//   GET  /api/sessions?daemonId=N                 {"board": [rows]}
//   POST /api/crew/create {project,size,model,agent,task?,daemonId}
//   POST /api/crew/add-worker {crewId,count,daemonId}
//   POST /api/agent-group/create {daemonId,count,model,windowName?}
//   POST /api/agent-group/add {daemonId,windowId,model,count}
//   POST /api/spawn-agent {model:"shell",solo:true,windowName?,daemonId}   {"ok","paneId"}
//   POST /api/agent-group/rename {daemonId,paneId,name}
//   POST /api/crew/rename {daemonId,crewId,displayName}
//   POST /api/window/kill {daemonId,paneId}
// Team answers are {"ok", "crewId"?, "panes"?, "error"?}; a command for an
// unknown pane, window or team answers {"ok": false, "error"}. With a bearer
// token set, a request without it gets 401; a daemon marked unapproved
// answers 403 {"error": "device_not_approved"}; the board can be answered
// late (setBoardDelay) to stand for a slow relay.
class RelayCrewPeer {
public:
    // Installs the routes on `peer` (which must outlive this object).
    explicit RelayCrewPeer(RelayPeer &peer);

    void setBearerToken(std::optional<QByteArray> token) { m_token = std::move(token); }
    void setBoard(int64_t daemonId, const nlohmann::json &rows);
    nlohmann::json board(int64_t daemonId) const;
    void setBoardDelay(int milliseconds) { m_boardDelayMs = milliseconds; }
    // The relay refuses this device for the daemon's board.
    void setUnapproved(int64_t daemonId, bool unapproved);

private:
    std::optional<RelayPeerReply> refusal(const RelayPeerRequest &request) const;
    RelayPeerReply sessions(const RelayPeerRequest &request) const;
    RelayPeerReply command(const RelayPeerRequest &request, const QByteArray &path);
    QString newPane();
    QString newWindow();

    RelayPeer &m_peer;
    std::optional<QByteArray> m_token;
    QMap<int64_t, nlohmann::json> m_boards;
    QMap<int64_t, bool> m_unapproved;
    int m_boardDelayMs = 0;
    int m_nextPane = 100;
    int m_nextWindow = 50;
    int m_nextTeam = 1;
};
