/*
 * Plays the pane endpoints of several daemons from data kept in m_daemons. The setters fill that
 * table and the route callbacks read it; a text that is sent also changes the pane's content, so a
 * later snapshot shows it. Each handler digs the daemon id out of its request, passes it to
 * refusal(), and goes on only if that returns nothing. Sends, keys and uploads are recorded after
 * their last check, so refused ones do not appear in the lists.
 */
#include "RelayPanePeer.h"

#include "RelayPeer.h"

#include <nlohmann/json.hpp>

namespace {

// An empty text, a value out of range or trailing letters give none, which refusal() turns into a
// 400.
std::optional<int64_t> decimalId(const QString &text)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    return ok ? std::optional<int64_t>(value) : std::nullopt;
}

} // namespace

RelayPanePeer::RelayPanePeer(RelayPeer &peer) : m_peer(peer)
{
    m_peer.on("GET", "/api/panes", [this](const RelayPeerRequest &r) { return roster(r); });
    m_peer.on("GET", "/api/pane/snapshot", [this](const RelayPeerRequest &r) { return snapshot(r); });
    // Texts and keys share one handler, because their checks of body, daemon and pane are the
    // same; the flag picks the last field and the list.
    m_peer.on("POST", "/api/send", [this](const RelayPeerRequest &r) { return send(r, false); });
    m_peer.on("POST", "/api/send-key", [this](const RelayPeerRequest &r) { return send(r, true); });
    m_peer.on("POST", "/api/upload-image", [this](const RelayPeerRequest &r) { return upload(r, QStringLiteral("/api/upload-image")); });
    m_peer.on("POST", "/api/upload-file", [this](const RelayPeerRequest &r) { return upload(r, QStringLiteral("/api/upload-file")); });
}

void RelayPanePeer::setRoster(int64_t daemonId, const nlohmann::json &panes)
{
    // operator[] adds the daemon if it is new, so calling any of the setters is enough to make an
    // id known and end its 404. The JSON is turned into text here, and each roster request gets
    // those same bytes.
    m_daemons[daemonId].roster = QByteArray::fromStdString(panes.dump());
}

void RelayPanePeer::setContent(int64_t daemonId, const QString &paneId, const QString &content)
{
    m_daemons[daemonId].contents[paneId] = content;
}

QString RelayPanePeer::content(int64_t daemonId, const QString &paneId) const
{
    // value() adds nothing to the table: an unknown daemon or pane reads as an empty string and
    // stays unknown.
    return m_daemons.value(daemonId).contents.value(paneId);
}

void RelayPanePeer::setOffline(int64_t daemonId, std::optional<QString> error)
{
    // The outer optional says whether the daemon is offline, the inner one whether there is an
    // error text. Assigning an empty `error` still sets the outer one, so the daemon goes offline
    // without a text.
    m_daemons[daemonId].offline = std::move(error);
}

void RelayPanePeer::setOnline(int64_t daemonId)
{
    m_daemons[daemonId].offline.reset();
}

void RelayPanePeer::setResolvedHeader(int64_t daemonId, QByteArray value)
{
    m_daemons[daemonId].resolvedHeader = std::move(value);
}

// The order of the checks decides which error wins: a wrong bearer gives 401 even if the daemon id
// is missing, unknown or offline. After an empty result the id is present and in m_daemons, and
// the handlers rely on both.
std::optional<RelayPeerReply> RelayPanePeer::refusal(const RelayPeerRequest &request, std::optional<int64_t> daemonId) const
{
    if (m_token && request.header("Authorization") != "Bearer " + *m_token)
        return RelayPeerReply::error(401, "unauthorized");
    if (!daemonId)
        return RelayPeerReply::error(400, "daemonId required");
    const auto it = m_daemons.constFind(*daemonId);
    if (it == m_daemons.constEnd())
        return RelayPeerReply::error(404, "unknown daemon");
    if (it->offline) {
        if (!*it->offline)
            return RelayPeerReply::bytes(503, {});
        return RelayPeerReply::json(503, {{"error", (*it->offline)->toStdString()}});
    }
    return std::nullopt;
}

RelayPeerReply RelayPanePeer::roster(const RelayPeerRequest &request)
{
    const auto daemonId = decimalId(request.queryValue(QStringLiteral("daemonId")));
    if (auto refused = refusal(request, daemonId))
        return *refused;
    // refusal() has found this id, so operator[] adds no daemon here.
    const Daemon &daemon = m_daemons[*daemonId];
    RelayPeerReply reply = RelayPeerReply::jsonText(200, daemon.roster);
    // A header value set to "" is sent empty; only a value that was never set falls back to the
    // asked id.
    return reply.withHeader("X-Resolved-Daemon-Id", daemon.resolvedHeader.value_or(QByteArray::number(*daemonId)));
}

RelayPeerReply RelayPanePeer::snapshot(const RelayPeerRequest &request)
{
    const auto daemonId = decimalId(request.queryValue(QStringLiteral("daemonId")));
    if (auto refused = refusal(request, daemonId))
        return *refused;
    const Daemon &daemon = m_daemons[*daemonId];
    const QString paneId = request.queryValue(QStringLiteral("paneId"));
    const auto it = daemon.contents.constFind(paneId);
    // A pane exists once it has a content entry, even an empty one, which answers 200 with "".
    if (it == daemon.contents.constEnd())
        return RelayPeerReply::error(404, "pane not found");
    return RelayPeerReply::json(200, {{"content", it->toStdString()}});
}

RelayPeerReply RelayPanePeer::send(const RelayPeerRequest &request, bool key)
{
    const nlohmann::json body = request.json();
    // The daemon id is inside the body, so the body is checked before refusal() can run. The
    // bearer is therefore looked at here as well, to keep 401 ahead of 400. The id must be a JSON
    // integer: 7 passes, "7" does not.
    if (!body.is_object() || !body.contains("paneId") || !body["paneId"].is_string() || !body.contains("daemonId")
        || !body["daemonId"].is_number_integer())
        return m_token && request.header("Authorization") != "Bearer " + *m_token ? RelayPeerReply::error(401, "unauthorized")
                                                                                  : RelayPeerReply::error(400, "bad request");
    const int64_t daemonId = body["daemonId"].get<int64_t>();
    if (auto refused = refusal(request, daemonId))
        return *refused;
    Daemon &daemon = m_daemons[daemonId];
    const QString paneId = QString::fromStdString(body["paneId"].get<std::string>());
    if (!daemon.contents.contains(paneId))
        return RelayPeerReply::error(404, "pane not found");
    if (key) {
        if (!body.contains("keys") || !body["keys"].is_array())
            return RelayPeerReply::error(400, "keys required");
        m_keys.append({paneId, daemonId, request.body});
    } else {
        if (!body.contains("text") || !body["text"].is_string())
            return RelayPeerReply::error(400, "text required");
        // With content "$ " and text "ls" the pane then holds "$ ls" and a line break. Keys leave
        // the content as it is.
        daemon.contents[paneId] += QString::fromStdString(body["text"].get<std::string>()) + QLatin1Char('\n');
        m_texts.append({paneId, daemonId, request.body});
    }
    return RelayPeerReply::json(200, {{"ok", true}});
}

RelayPeerReply RelayPanePeer::upload(const RelayPeerRequest &request, const QString &path)
{
    // As in send(), the id comes out of the body, so a body that cannot be parsed needs its own
    // bearer check.
    const auto parts = RelayMultipartForm::parse(request.header("Content-Type"), request.body);
    if (!parts)
        return m_token && request.header("Authorization") != "Bearer " + *m_token ? RelayPeerReply::error(401, "unauthorized")
                                                                                  : RelayPeerReply::error(400, "bad multipart body");
    Upload upload;
    upload.path = path;
    std::optional<int64_t> daemonId;
    // The path decides which parts count as files: "image" for /api/upload-image, "file" for the
    // other. A part with a name not handled below is ignored.
    const QByteArray fileField = path.endsWith(QLatin1String("image")) ? "image" : "file";
    for (const RelayMultipartForm::Part &part : *parts) {
        if (part.name == "paneId")
            upload.paneId = QString::fromUtf8(part.data);
        else if (part.name == "daemonId")
            daemonId = decimalId(QString::fromUtf8(part.data));
        else if (part.name == "text")
            upload.text = QString::fromUtf8(part.data);
        else if (part.name == fileField)
            upload.files.append(part);
    }
    if (auto refused = refusal(request, daemonId))
        return *refused;
    upload.daemonId = *daemonId;
    if (!m_daemons[*daemonId].contents.contains(upload.paneId))
        return RelayPeerReply::error(404, "pane not found");
    nlohmann::json paths = nlohmann::json::array();
    // Nothing is stored on disk; the paths are only made up from the file names. A part without a
    // file name gets the name upload, and two files with the same name get the same path.
    for (const RelayMultipartForm::Part &file : upload.files)
        paths.push_back("/tmp/vorlix-uploads/" + file.fileName.value_or(QByteArray("upload")).toStdString());
    m_uploads.append(upload);
    return RelayPeerReply::json(200, {{"ok", true}, {"paths", paths}});
}
