#pragma once

#include "TerminalMirrorBackoff.h"
#include "TerminalMirrorTiming.h"

#include <LiveTerminalCore/TerminalMirrorListener.h>
#include <LiveTerminalCore/TerminalProtocol.h>
#include <LiveTerminalCore/TerminalTransportClient.h>

#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QWebSocket;
class RelayClient;

// The relay transport of the live terminal: one WebSocket to the relay's
// terminal attach endpoint, each binary message decoded and handed to the
// listener. An application-level heartbeat (ping frame, then a wait for any
// message) replaces a silent connection; a dropped connection is reopened
// with exponential back-off; a peer that ends or refuses the session, or
// detach(), stops it for good.
//
// Lives on the thread that made it (the GUI thread in the app): the socket,
// the timers and every listener call run there, one message at a time, in
// arrival order. Each open gets a new epoch; signals of an older socket are
// ignored, and the older socket is closed before the new one opens. A
// refused handshake is recognised by the HTTP status Qt reports in the
// socket's error text.
class TerminalMirrorClient : public QObject, public TerminalTransportClient {
    Q_OBJECT
public:
    using Backoff = TerminalMirrorBackoff;
    using Timing = TerminalMirrorTiming;
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    TerminalMirrorClient(QUrl url, Headers authHeaders, Backoff backoff, std::weak_ptr<TerminalMirrorListener> listener,
                         Timing timing = {}, QObject *parent = nullptr);
    ~TerminalMirrorClient() override;

    // A client for a pane through `relay`: the attach URL from the relay's
    // base, and the bearer chosen for an attach to this Mac's own daemon
    // exactly when no daemon id is given.
    static std::shared_ptr<TerminalMirrorClient> make(const RelayClient &relay, const QString &paneId,
                                                      std::optional<int64_t> daemonId, std::optional<int64_t> cols,
                                                      std::optional<int64_t> rows, const QString &mode, bool force,
                                                      std::optional<int64_t> historyLimit, std::optional<bool> open,
                                                      const std::optional<QMap<QString, QString>> &openLatency,
                                                      std::weak_ptr<TerminalMirrorListener> listener,
                                                      const std::function<std::optional<QString>()> &readDaemonToken = {},
                                                      Timing timing = {});

    // The URL of every later open: "open" set to "0" and, for a sampled
    // open (an "openId" present), "openReason" replaced by "transport_reattach".
    static QUrl withOpenFalse(const QUrl &url);
    // The HTTP status a refused handshake reports in the socket's error text.
    static std::optional<int> handshakeStatus(const QString &errorText);

    const QUrl &url() const { return m_url; }

    void connect() override;
    void detach() override;
    void reattach() override;
    void sendResize(int64_t cols, int64_t rows) override;
    void sendInput(const QByteArray &bytes) override;
    void sendHistoryMore() override;
    void sendOpenLatency(const QByteArray &frame) override;
    void sendContentParity(const QString &text) override;
    // Only this transport carries the page's render-anomaly reports.
    void sendRenderAnomaly(const QString &text);

    bool isClosedByUser() const { return m_closedByUser; }
    bool isServerEnded() const { return m_serverEnded; }

private:
    void open();
    void send(const QByteArray &frame);
    void onMessage(quint64 epoch, const QByteArray *binary);
    void onSocketFailure(quint64 epoch);
    void handleFrame(const TerminalProtocol::Frame &frame);
    void scheduleNextPing();
    void onHeartbeatTimer();
    void stopHeartbeat();
    void runReconnect();
    // Stops listening to `socket` and closes it (gracefully when it is open).
    static void retireSocket(QWebSocket *socket, int closeCode, const QString &reason);
    QWebSocket *takeSocket();
    std::shared_ptr<TerminalMirrorListener> listener() const { return m_listener.lock(); }

    QUrl m_url;
    Headers m_authHeaders;
    Backoff m_backoff;
    std::weak_ptr<TerminalMirrorListener> m_listener;
    Timing m_timing;

    QPointer<QWebSocket> m_socket;
    bool m_socketOpened = false;  // the current socket finished its handshake
    bool m_hasOpenedOnce = false;
    bool m_closedByUser = false;
    bool m_serverEnded = false;
    int64_t m_attempt = 0;
    quint64 m_epoch = 0;

    QTimer m_reconnectTimer;
    QTimer m_heartbeatTimer;
    QTimer m_handshakeTimer;
    bool m_awaitingPong = false;
    int m_missedPongs = 0;
};
