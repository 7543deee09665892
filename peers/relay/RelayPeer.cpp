/*
 * Runs an HTTP and WebSocket server whose answers are set by routes. A plain request goes to
 * handleRequest(), which records it, announces it and lets the first matching route answer, hold
 * or stream it. A WebSocket upgrade is first put to upgradeRefusal(); an accepted one turns up in
 * acceptWebSockets() and is recorded under the method WEBSOCKET. All of this happens in the event
 * loop, so the waiting methods keep that loop running instead of blocking.
 */
#include "RelayPeer.h"

#include "RelayPeerTcpServer.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHttpServerRequest>
#include <QNetworkRequest>
#include <QTcpSocket>

namespace {
QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    case QHttpServerRequest::Method::Connect: return "CONNECT";
    case QHttpServerRequest::Method::Trace: return "TRACE";
    default: return "UNKNOWN";
    }
}

// Copies what is needed out of the request, so the record can be kept after the request is done.
// Path and query stay encoded, which keeps an escaped %2F apart from a real slash. hasQuery tells
// "/a?" from "/a", as both have an empty query.
RelayPeerRequest recordOf(const QHttpServerRequest &request)
{
    RelayPeerRequest r;
    r.method = methodName(request.method());
    const QUrl url = request.url();
    r.encodedPath = url.path(QUrl::FullyEncoded).toUtf8();
    if (r.encodedPath.isEmpty())
        r.encodedPath = "/";
    r.hasQuery = url.hasQuery();
    r.encodedQuery = url.query(QUrl::FullyEncoded).toUtf8();
    r.headers = request.headers();
    r.body = request.body();
    return r;
}
} // namespace

RelayPeer::RelayPeer(QObject *parent) : QAbstractHttpServer(parent)
{
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, &RelayPeer::acceptWebSockets);
}

RelayPeer::~RelayPeer() = default;

bool RelayPeer::start(quint16 port, const QHostAddress &address)
{
    // Our own listener reads each request's head first, so upgrades can be refused.
    auto *server = new RelayPeerTcpServer(this);
    server->setUpgradeGate([this](const RelayPeerTcpServer::Head &head) {
        return upgradeRefusal(head.target, head.headers);
    });
    // A listener that fails is deleted at once, before bind(), so a failed start leaves no server
    // behind and can be tried again.
    if (!server->listen(address, port)) {
        delete server;
        return false;
    }
    bind(server);
    m_address = address;
    // The port is read back from the listener, because port 0 asks the system to choose a free
    // one.
    m_port = server->serverPort();
    return m_port != 0;
}

void RelayPeer::refuseWebSocket(const QByteArray &path, WebSocketRefusal refusal)
{
    // The newest rule goes to the front, so it wins over older ones for the same path.
    m_refusals.prepend({path, std::move(refusal)});
}

// Returns the HTTP status to refuse an upgrade with, or 0 when no rule refuses it. The first rule
// whose path matches decides alone: if it returns 0, older rules are not asked.
int RelayPeer::upgradeRefusal(const QByteArray &target, const QList<QPair<QByteArray, QByteArray>> &headers)
{
    RelayPeerRequest record;
    record.method = "WEBSOCKET";
    const QUrl url = QUrl(QString::fromLatin1(target));
    record.encodedPath = url.path(QUrl::FullyEncoded).toUtf8();
    record.hasQuery = url.hasQuery();
    record.encodedQuery = url.query(QUrl::FullyEncoded).toUtf8();
    record.headers = headers;
    for (const auto &rule : m_refusals) {
        if (!pathMatches(rule.first, record.encodedPath))
            continue;
        const int status = rule.second ? rule.second(record) : 0;
        if (status > 0) {
            // Only a refused upgrade is recorded here. An accepted one is recorded in
            // acceptWebSockets(), and doing it in both places would count it twice.
            m_requests.append(record);
            Q_EMIT requestReceived(record);
        }
        return status;
    }
    return 0;
}

// Deleting a listener also destroys its connections, and each destroyed socket schedules its
// exchange for deletion. Routes and recorded requests stay.
void RelayPeer::stop()
{
    // Accepted connections are children of their listening server.
    for (QTcpServer *server : servers())
        delete server;
}

QUrl RelayPeer::baseUrl() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(m_address.toString());  // an IPv6 address gets its brackets
    url.setPort(m_port);
    return url;
}

// Like the other methods that add a route, this puts it at the front, and findRoute() takes the
// first match. A later call for the same path thus overrides the earlier one without removing it.
void RelayPeer::on(const QByteArray &method, const QByteArray &path, const RelayPeerReply &reply)
{
    auto route = std::make_shared<Route>();
    route->method = method;
    route->path = path;
    route->kind = Kind::Fixed;
    route->replies = {reply};
    m_routes.prepend(route);
}

void RelayPeer::on(const QByteArray &method, const QByteArray &path, Responder responder)
{
    auto route = std::make_shared<Route>();
    route->method = method;
    route->path = path;
    route->kind = Kind::Computed;
    route->responder = std::move(responder);
    m_routes.prepend(route);
}

// The replies are handed out in order and the last one then repeats; handleRequest() keeps the
// position in the route, so it is shared by all requests that match it.
void RelayPeer::onSequence(const QByteArray &method, const QByteArray &path, const QList<RelayPeerReply> &replies)
{
    auto route = std::make_shared<Route>();
    route->method = method;
    route->path = path;
    route->kind = Kind::Sequence;
    route->replies = replies;
    m_routes.prepend(route);
}

void RelayPeer::hold(const QByteArray &method, const QByteArray &path)
{
    auto route = std::make_shared<Route>();
    route->method = method;
    route->path = path;
    route->kind = Kind::Hold;
    m_routes.prepend(route);
}

void RelayPeer::stream(const QByteArray &method, const QByteArray &path, int status,
                       const QList<QPair<QByteArray, QByteArray>> &headers)
{
    auto route = std::make_shared<Route>();
    route->method = method;
    route->path = path;
    route->kind = Kind::Stream;
    route->streamStatus = status;
    route->streamHeaders = headers;
    m_routes.prepend(route);
}

void RelayPeer::onWebSocket(const QByteArray &path, WebSocketHandler handler)
{
    auto route = std::make_shared<Route>();
    route->method = "WEBSOCKET";
    route->path = path;
    route->kind = Kind::WebSocket;
    route->webSocketHandler = std::move(handler);
    m_routes.prepend(route);
}

// Requests that follow answer 404 until routes are added again; records and held exchanges are not
// touched.
void RelayPeer::clearRoutes() { m_routes.clear(); }

QList<RelayPeerRequest> RelayPeer::requests(const QByteArray &method, const QByteArray &path) const
{
    QList<RelayPeerRequest> out;
    for (const auto &r : m_requests) {
        // "*" stands for any method, and the path follows the same pattern rule as routes do.
        if ((method == "*" || r.method == method) && pathMatches(path, r.encodedPath))
            out.append(r);
    }
    return out;
}

int RelayPeer::count(const QByteArray &method, const QByteArray &path) const
{
    return int(requests(method, path).size());
}

QList<RelayPeerExchange *> RelayPeer::heldExchanges() const
{
    QList<RelayPeerExchange *> out;
    for (const auto &e : m_held) {
        // Entries are not removed when an exchange ends, so those already gone or answered are
        // filtered out here. The result can therefore shrink between two calls.
        if (e && !e->isAnswered())
            out.append(e.data());
    }
    return out;
}

QList<RelayPeerStream *> RelayPeer::streams() const
{
    QList<RelayPeerStream *> out;
    for (const auto &s : m_streams) {
        if (s)
            out.append(s.data());
    }
    return out;
}

QList<QWebSocket *> RelayPeer::webSockets() const
{
    QList<QWebSocket *> out;
    for (const auto &s : m_webSockets) {
        if (s)
            out.append(s.data());
    }
    return out;
}

// The condition is tested before the deadline, so one that already holds succeeds even with a
// timeout of 0. Other callbacks and slots can run inside this call, because it processes events of
// the thread.
bool RelayPeer::waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // The limit of 10 ms brings control back to the condition and the deadline even when
        // events keep coming.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

bool RelayPeer::waitForRequests(const QByteArray &method, const QByteArray &path, int atLeast, int timeoutMs)
{
    // Counts every matching request on record, including those from before this call, so `atLeast`
    // is a total and not a number of new ones.
    return waitUntil([&] { return count(method, path) >= atLeast; }, timeoutMs);
}

bool RelayPeer::waitForHeld(int atLeast, int timeoutMs)
{
    // Counts only exchanges still waiting for an answer, unlike waitForRequests(), which looks at
    // the whole record.
    return waitUntil([&] { return heldExchanges().size() >= atLeast; }, timeoutMs);
}

bool RelayPeer::waitForStreams(int atLeast, int timeoutMs)
{
    return waitUntil([&] { return streams().size() >= atLeast; }, timeoutMs);
}

bool RelayPeer::pathMatches(const QByteArray &pattern, const QByteArray &path)
{
    if (pattern.endsWith('*'))
        return path.startsWith(pattern.left(pattern.size() - 1));
    return pattern == path;
}

bool RelayPeer::matches(const Route &route, const QByteArray &method, const QByteArray &path)
{
    if (route.method != "*" && route.method != method)
        return false;
    return pathMatches(route.path, path);
}

// The list runs from newest to oldest, so a wide pattern added late hides an exact path added
// before it. The pointer belongs to m_routes and is valid only while the route stays there.
RelayPeer::Route *RelayPeer::findRoute(const QByteArray &method, const QByteArray &path)
{
    for (const auto &route : m_routes) {
        if (route->kind == Kind::WebSocket && method != "WEBSOCKET")
            continue;
        if (matches(*route, method, path))
            return route.get();
    }
    return nullptr;
}

namespace {
bool isWebSocketUpgrade(const QHttpServerRequest &request)
{
    for (const auto &h : request.headers()) {
        if (h.first.compare("Upgrade", Qt::CaseInsensitive) == 0 && h.second.compare("websocket", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
} // namespace

// Returns true on every path, also for a 404, which tells the base class that the request has been
// dealt with.
bool RelayPeer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Upgrades are answered by the server itself, which then hands them over
    // as WebSockets (acceptWebSockets); nothing is written here.
    if (isWebSocketUpgrade(request))
        return true;
    RelayPeerRequest record = recordOf(request);
    m_requests.append(record);
    // Announced before the route is looked up, so a directly connected slot can still add the
    // route that answers this request.
    Q_EMIT requestReceived(record);

    auto *exchange = new RelayPeerExchange(socket, record, this);
    // The exchange is a child of the peer and would otherwise stay until the peer goes; this ties
    // it to its connection.
    connect(socket, &QObject::destroyed, exchange, &QObject::deleteLater);
    Route *route = findRoute(record.method, record.encodedPath);
    if (!route) {
        exchange->reply(RelayPeerReply::json(404, {{"error", "not_found"}}));
        return true;
    }
    switch (route->kind) {
    case Kind::Fixed:
        exchange->reply(route->replies.value(0));
        break;
    case Kind::Sequence: {
        // With three replies, requests get the indexes 0, 1, 2, 2 and so on. An empty list gives
        // -1, which is answered with 204.
        const int index = std::min<int>(route->next, int(route->replies.size()) - 1);
        route->next++;
        exchange->reply(index >= 0 ? route->replies.at(index) : RelayPeerReply::empty(204));
        break;
    }
    case Kind::Computed:
        exchange->reply(route->responder(record));
        break;
    case Kind::Hold:
        // Added to the list before the signal, so a slot already finds it through heldExchanges().
        // The client gets no answer until someone replies on the exchange.
        m_held.append(exchange);
        Q_EMIT exchangeHeld(exchange);
        break;
    case Kind::Stream: {
        RelayPeerStream *s = exchange->startStream(route->streamStatus, route->streamHeaders, this);
        m_streams.append(s);
        Q_EMIT streamOpened(s);
        break;
    }
    case Kind::WebSocket:
        // methodName() never yields WEBSOCKET, so findRoute() returns no such route for a plain
        // request; the case answers like an unknown path.
        exchange->reply(RelayPeerReply::json(404, {{"error", "not_found"}}));
        break;
    }
    return true;
}

void RelayPeer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // An upgrade keeps its socket, since the server still needs it for the handshake; any other
    // request that gets here has its connection closed.
    if (!isWebSocketUpgrade(request))
        socket->disconnectFromHost();
}

void RelayPeer::acceptWebSockets()
{
    // Takes all waiting connections in one go, so a signal that stands for several leaves none
    // behind.
    while (hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> owned = nextPendingWebSocketConnection();
        if (!owned)
            continue;
        QWebSocket *ws = owned.release();
        // The peer becomes the owner after release(), so a socket still open is deleted along with
        // it.
        ws->setParent(this);
        RelayPeerRequest record;
        record.method = "WEBSOCKET";
        const QUrl url = ws->requestUrl();
        record.encodedPath = url.path(QUrl::FullyEncoded).toUtf8();
        record.hasQuery = url.hasQuery();
        record.encodedQuery = url.query(QUrl::FullyEncoded).toUtf8();
        const QNetworkRequest handshake = ws->request();
        for (const QByteArray &name : handshake.rawHeaderList())
            record.headers.append({name, handshake.rawHeader(name)});
        m_requests.append(record);
        Q_EMIT requestReceived(record);

        Route *route = findRoute("WEBSOCKET", record.encodedPath);
        if (!route) {
            // The handshake is already over, so an unknown path can only be turned away with a
            // close code. An HTTP status needs a rule set through refuseWebSocket().
            ws->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("not_found"));
            ws->deleteLater();
            continue;
        }
        m_webSockets.append(ws);
        // The socket deletes itself once disconnected; webSockets() skips entries that have become
        // null.
        connect(ws, &QWebSocket::disconnected, ws, &QObject::deleteLater);
        Q_EMIT webSocketOpened(ws);
        // A route for the method "*" matches here too and has no handler; its socket stays open
        // and is only announced by the signal.
        if (route->webSocketHandler)
            route->webSocketHandler(ws, record);
    }
}
