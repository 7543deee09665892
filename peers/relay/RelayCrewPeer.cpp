/*
 * Answers relay requests from one JSON array of pane rows per daemon id. The constructor sends the
 * board request to sessions() and the POST routes to command(), and both check the token through
 * refusal() first. command() edits the stored array in place, so the next sessions() or board()
 * shows the result. A daemon is known only after setBoard(); until then its requests get an error.
 * The counters for panes, windows and teams are shared by the boards, so ids made here do not
 * repeat between daemons.
 */
#include "RelayCrewPeer.h"

#include "RelayPeer.h"

namespace {

// A command that names something unknown still answers HTTP 200, with the failure in "ok" and
// "error". Error statuses are kept for a bad token, body or daemon.
RelayPeerReply refused(const std::string &text)
{
    return RelayPeerReply::json(200, {{"ok", false}, {"error", text}});
}

// A missing key and a value of another type both give an empty string, since get() would throw on
// the wrong type.
std::string text(const nlohmann::json &body, const char *key)
{
    const auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Only JSON integers count: 3 gives 3, while "3" and 3.0 give the fallback.
int64_t number(const nlohmann::json &body, const char *key, int64_t fallback = 0)
{
    const auto it = body.find(key);
    return it != body.end() && it->is_number_integer() ? it->get<int64_t>() : fallback;
}

} // namespace

// The handlers keep a pointer to this object, so it must stay where it is while requests can
// arrive.
RelayCrewPeer::RelayCrewPeer(RelayPeer &peer) : m_peer(peer)
{
    m_peer.on("GET", "/api/sessions", [this](const RelayPeerRequest &r) { return sessions(r); });
    for (const char *path : {"/api/crew/create", "/api/crew/add-worker", "/api/agent-group/create", "/api/agent-group/add",
                             "/api/spawn-agent", "/api/agent-group/rename", "/api/crew/rename", "/api/window/kill"}) {
        // Each handler holds its own copy of the path, which is how the shared command() learns
        // what was asked.
        const QByteArray route(path);
        m_peer.on("POST", route, [this, route](const RelayPeerRequest &r) { return command(r, route); });
    }
}

void RelayCrewPeer::setBoard(int64_t daemonId, const nlohmann::json &rows)
{
    // Anything but an array becomes an empty board, so later code can append and iterate. The
    // daemon counts as known either way.
    m_boards[daemonId] = rows.is_array() ? rows : nlohmann::json::array();
}

nlohmann::json RelayCrewPeer::board(int64_t daemonId) const
{
    // An unknown daemon reads as an empty array here and gets no entry, while over HTTP it is a
    // 404.
    return m_boards.value(daemonId, nlohmann::json::array());
}

void RelayCrewPeer::setUnapproved(int64_t daemonId, bool unapproved)
{
    m_unapproved[daemonId] = unapproved;
}

// An empty result means the request may go on. With no token set, every request passes; otherwise
// the whole header must match exactly.
std::optional<RelayPeerReply> RelayCrewPeer::refusal(const RelayPeerRequest &request) const
{
    if (m_token && request.header("Authorization") != "Bearer " + *m_token)
        return RelayPeerReply::error(401, "unauthorized");
    return std::nullopt;
}

RelayPeerReply RelayCrewPeer::sessions(const RelayPeerRequest &request) const
{
    if (auto refused = refusal(request))
        return *refused;
    bool ok = false;
    // A missing daemonId reads as an empty string, which fails to convert and so also answers 400.
    const int64_t daemonId = request.queryValue(QStringLiteral("daemonId")).toLongLong(&ok);
    if (!ok)
        return RelayPeerReply::error(400, "daemonId required");
    // Checked before the board lookup, so an unapproved daemon answers 403 even if it has no
    // board.
    if (m_unapproved.value(daemonId))
        return RelayPeerReply::error(403, "device_not_approved");
    if (!m_boards.contains(daemonId))
        return RelayPeerReply::error(404, "unknown daemon");
    RelayPeerReply reply = RelayPeerReply::json(200, {{"board", m_boards.value(daemonId)}});
    // Only a served board is delayed; the errors above go out at once.
    return reply.afterMs(m_boardDelayMs);
}

QString RelayCrewPeer::newPane()
{
    // Gives "%100", "%101" and so on from the counter's starting value.
    return QStringLiteral("%") + QString::number(m_nextPane++);
}

QString RelayCrewPeer::newWindow()
{
    return QStringLiteral("@") + QString::number(m_nextWindow++);
}

// Works out the daemon's rows once, then picks the branch by path. The last branch has no test, so
// a newly registered path must get its own branch above it or it would kill a window.
RelayPeerReply RelayCrewPeer::command(const RelayPeerRequest &request, const QByteArray &path)
{
    if (auto refused = refusal(request))
        return *refused;
    const nlohmann::json body = request.json();
    if (!body.is_object())
        return RelayPeerReply::error(400, "bad body");
    // A missing daemonId becomes -1, which ends in the 404 below unless a board was set under that
    // id.
    const int64_t daemonId = number(body, "daemonId", -1);
    if (!m_boards.contains(daemonId))
        return RelayPeerReply::error(404, "unknown daemon");
    // A reference, so the edits below land in the stored board. The check above keeps operator[]
    // from creating a board for an unknown daemon.
    nlohmann::json &rows = m_boards[daemonId];
    // Gives the first row with that pane id, or null. The pointer goes stale once rows are added
    // or the array is replaced. Rows must be JSON objects, since value() throws on other types.
    const auto rowOf = [&rows](const std::string &paneId) -> nlohmann::json * {
        for (auto &row : rows) {
            if (row.value("paneId", std::string()) == paneId)
                return &row;
        }
        return nullptr;
    };
    nlohmann::json panes = nlohmann::json::array();

    if (path == "/api/crew/create" || path == "/api/crew/add-worker") {
        std::string crewId = text(body, "crewId");
        std::string project = text(body, "project");
        std::string model = text(body, "model");
        std::string agent = text(body, "agent");
        // The number of workers alone. A create with size 2 makes three panes, for example "%100"
        // for the manager and "%101" and "%102" for the workers; zero or less leaves just the
        // manager.
        int64_t count = number(body, path == "/api/crew/create" ? "size" : "count");
        std::string windowId;
        if (path == "/api/crew/create") {
            // A new team ignores any crewId in the body: project "demo" gives "demo-r1" for the
            // first team.
            crewId = project + "-r" + std::to_string(m_nextTeam++);
            windowId = newWindow().toStdString();
            const std::string manager = newPane().toStdString();
            panes.push_back(manager);
            rows.push_back({{"paneId", manager}, {"project", project}, {"role", "manager"}, {"crewId", crewId},
                            {"model", model}, {"agentKind", agent}, {"windowId", windowId}, {"status", "idle"}});
        } else {
            // Points at the last row of the team. Its values are copied out before the loop below
            // appends, because push_back can move the rows.
            const nlohmann::json *member = nullptr;
            for (const auto &row : rows) {
                if (row.value("crewId", std::string()) == crewId)
                    member = &row;
            }
            if (!member)
                return refused("unknown crew");
            // New workers take project, window, model and agent from the existing member, whatever
            // the request says.
            project = member->value("project", std::string());
            windowId = member->value("windowId", std::string());
            model = member->value("model", std::string());
            agent = member->value("agentKind", std::string("claude"));
        }
        for (int64_t i = 0; i < count; ++i) {
            const std::string pane = newPane().toStdString();
            panes.push_back(pane);
            rows.push_back({{"paneId", pane}, {"project", project}, {"role", "worker"}, {"crewId", crewId},
                            {"model", model}, {"agentKind", agent}, {"windowId", windowId}, {"status", "idle"}});
        }
        return RelayPeerReply::json(200, {{"ok", true}, {"crewId", crewId}, {"panes", panes}});
    }
    if (path == "/api/agent-group/create" || path == "/api/agent-group/add" || path == "/api/spawn-agent") {
        const bool shell = path == "/api/spawn-agent";
        // Adding stays in the window named by the request; the other two paths open a new one.
        std::string windowId = path == "/api/agent-group/add" ? text(body, "windowId") : newWindow().toStdString();
        const int64_t count = shell ? 1 : number(body, "count");
        std::string name = text(body, "windowName");
        if (path == "/api/agent-group/add") {
            bool known = false;
            for (const auto &row : rows) {
                if (row.value("windowId", std::string()) == windowId) {
                    known = true;
                    // The window's present name replaces any windowName from the body, so that new
                    // rows agree with the old ones.
                    name = row.value("windowName", std::string());
                }
            }
            if (!known)
                return refused("unknown window");
        }
        for (int64_t i = 0; i < count; ++i) {
            const std::string pane = newPane().toStdString();
            panes.push_back(pane);
            nlohmann::json row{{"paneId", pane}, {"project", ""}, {"windowId", windowId}, {"status", "idle"},
                               {"groupCreatedAt", 1.7e12}};
            // An unnamed window has no windowName key at all, rather than an empty one.
            if (!name.empty())
                row["windowName"] = name;
            // A shell row is marked as solo and has no agentKind; for the others the request's
            // model is stored as agentKind.
            if (shell)
                row["soloWindow"] = true;
            else
                row["agentKind"] = text(body, "model");
            rows.push_back(row);
        }
        // Element 0 exists because a shell's count is fixed at 1.
        if (shell)
            return RelayPeerReply::json(200, {{"ok", true}, {"paneId", panes.at(0)}});
        return RelayPeerReply::json(200, {{"ok", true}, {"panes", panes}});
    }
    if (path == "/api/agent-group/rename") {
        nlohmann::json *target = rowOf(text(body, "paneId"));
        if (!target)
            return refused("unknown pane");
        // The request names one pane, but the name belongs to the window, so each row with the
        // same windowId gets it.
        const std::string windowId = target->value("windowId", std::string());
        for (auto &row : rows) {
            if (row.value("windowId", std::string()) == windowId)
                row["windowName"] = text(body, "name");
        }
        return RelayPeerReply::json(200, {{"ok", true}});
    }
    if (path == "/api/crew/rename") {
        bool known = false;
        for (auto &row : rows) {
            if (row.value("crewId", std::string()) == text(body, "crewId")) {
                row["crewDisplayName"] = text(body, "displayName");
                known = true;
            }
        }
        return known ? RelayPeerReply::json(200, {{"ok", true}}) : refused("unknown crew");
    }
    // /api/window/kill
    nlohmann::json *target = rowOf(text(body, "paneId"));
    if (!target)
        return refused("unknown pane");
    // Copied out because the target row is destroyed when the board is replaced below. Killing one
    // pane removes its whole window.
    const std::string windowId = target->value("windowId", std::string());
    nlohmann::json kept = nlohmann::json::array();
    for (const auto &row : rows) {
        if (row.value("windowId", std::string()) != windowId)
            kept.push_back(row);
    }
    // The board stays known even when no row is left, so the daemon then answers with an empty
    // board instead of 404.
    rows = kept;
    return RelayPeerReply::json(200, {{"ok", true}});
}
