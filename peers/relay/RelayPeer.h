#pragma once

#include "RelayPeerExchange.h"
#include "RelayPeerReply.h"
#include "RelayPeerRequest.h"
#include "RelayPeerStream.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWebSocket>

#include <functional>
#include <memory>

// A relay service stand-in for tests: HTTP/1.1 on 127.0.0.1 (or ::1; a free port),
// scripted route by route. Every request is recorded as it arrived (method,
// encoded path and query, headers, body). A route answers with a fixed reply,
// a sequence of replies, a computed reply, holds the request until the test
// answers it, or opens a stream the test feeds. WebSocket routes hand the
// upgraded socket to the test. Unscripted requests get 404 {"error":"not_found"}.
//
// Paths are matched against the path as sent (percent-encoded). A route path
// ending in "*" matches every path starting with the text before it. The most
// recently added matching route wins. Method "*" matches any method.
class RelayPeer : public QAbstractHttpServer {
    Q_OBJECT
public:
    using Responder = std::function<RelayPeerReply(const RelayPeerRequest &)>;
    using WebSocketHandler = std::function<void(QWebSocket *, const RelayPeerRequest &)>;

    explicit RelayPeer(QObject *parent = nullptr);
    ~RelayPeer() override;

    // Listens on 127.0.0.1 (or the loopback address given); port 0 picks a
    // free one. False when it cannot.
    bool start(quint16 port = 0, const QHostAddress &address = QHostAddress(QHostAddress::LocalHost));
    // Stops listening and drops every open connection: the relay is down
    // until start(port()) brings it back on the same port.
    void stop();
    quint16 port() const { return m_port; }
    QUrl baseUrl() const;  // "http://127.0.0.1:<port>", "http://[::1]:<port>"

    void on(const QByteArray &method, const QByteArray &path, const RelayPeerReply &reply);
    void on(const QByteArray &method, const QByteArray &path, Responder responder);
    // Replies in turn; the last one repeats.
    void onSequence(const QByteArray &method, const QByteArray &path, const QList<RelayPeerReply> &replies);
    // Holds matching requests until the test answers them (heldExchanges()).
    void hold(const QByteArray &method, const QByteArray &path);
    // Answers with status and headers, then keeps the chunked body open (streams()).
    void stream(const QByteArray &method, const QByteArray &path, int status = 200,
                const QList<QPair<QByteArray, QByteArray>> &headers = {{"Content-Type", "text/event-stream"}});
    void onWebSocket(const QByteArray &path, WebSocketHandler handler);
    // Decides, before the upgrade, whether a WebSocket request to `path` is
    // refused: the HTTP status to answer with, or 0 to accept it. A refused
    // upgrade is recorded like an accepted one.
    using WebSocketRefusal = std::function<int(const RelayPeerRequest &)>;
    void refuseWebSocket(const QByteArray &path, WebSocketRefusal refusal);
    void clearRoutes();

    // Recorded requests, oldest first (WebSocket upgrades have method "WEBSOCKET").
    QList<RelayPeerRequest> requests() const { return m_requests; }
    QList<RelayPeerRequest> requests(const QByteArray &method, const QByteArray &path) const;
    int count(const QByteArray &method, const QByteArray &path) const;
    void clearRequests() { m_requests.clear(); }

    // Held requests not answered yet, oldest first.
    QList<RelayPeerExchange *> heldExchanges() const;
    QList<RelayPeerStream *> streams() const;
    QList<QWebSocket *> webSockets() const;

    // Run the event loop until the condition holds or the time is up.
    bool waitForRequests(const QByteArray &method, const QByteArray &path, int atLeast, int timeoutMs = 5000);
    bool waitForHeld(int atLeast, int timeoutMs = 5000);
    bool waitForStreams(int atLeast, int timeoutMs = 5000);
    static bool waitUntil(const std::function<bool()> &condition, int timeoutMs);

Q_SIGNALS:
    void requestReceived(const RelayPeerRequest &request);
    void exchangeHeld(RelayPeerExchange *exchange);
    void streamOpened(RelayPeerStream *stream);
    void webSocketOpened(QWebSocket *socket);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    enum class Kind { Fixed, Sequence, Computed, Hold, Stream, WebSocket };
    struct Route {
        QByteArray method;
        QByteArray path;
        Kind kind = Kind::Fixed;
        QList<RelayPeerReply> replies;
        int next = 0;
        Responder responder;
        WebSocketHandler webSocketHandler;
        int streamStatus = 200;
        QList<QPair<QByteArray, QByteArray>> streamHeaders;
    };
    static bool matches(const Route &route, const QByteArray &method, const QByteArray &path);
    static bool pathMatches(const QByteArray &pattern, const QByteArray &path);
    Route *findRoute(const QByteArray &method, const QByteArray &path);
    void acceptWebSockets();
    int upgradeRefusal(const QByteArray &target, const QList<QPair<QByteArray, QByteArray>> &headers);

    quint16 m_port = 0;
    QHostAddress m_address{QHostAddress::LocalHost};
    QList<QPair<QByteArray, WebSocketRefusal>> m_refusals;
    QList<std::shared_ptr<Route>> m_routes;
    QList<RelayPeerRequest> m_requests;
    QList<QPointer<RelayPeerExchange>> m_held;
    QList<QPointer<RelayPeerStream>> m_streams;
    QList<QPointer<QWebSocket>> m_webSockets;
};
