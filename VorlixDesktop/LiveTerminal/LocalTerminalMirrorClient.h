#pragma once

#include <LiveTerminalCore/LocalAttachUnavailableReason.h>
#include <LiveTerminalCore/TerminalMirrorListener.h>
#include <LiveTerminalCore/TerminalProtocol.h>
#include <LiveTerminalCore/TerminalTransportClient.h>

#include <ControlPlaneCore/CancellationToken.h>

#include <QCoroTask>

#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>

class ControlPlaneClient;
class TerminalAttachSession;

// The local transport of the live terminal: one pane of this Mac through the
// daemon's terminal-attach stream, its frames handed to the listener, input
// frames written with the session's "terminal-input". A ping every keepalive
// period keeps the stream alive.
//
// It never reconnects after a failure: when the stream fails, or ends before
// the terminal ended, it reports onReconnecting(1, 0) once, then
// unavailable() with the reason, and leaves the decision (retry, heal the
// daemon, fall back to the relay) to its owner. It re-opens by itself only
// after the daemon's promote-retry exit and on reattach().
//
// Lives on the thread that made it (the GUI thread in the app); the session's
// events, the reader and every listener call run there, in arrival order.
class LocalTerminalMirrorClient : public QObject, public TerminalTransportClient {
    Q_OBJECT
public:
    using OpenLatency = QMap<QString, QString>;

    LocalTerminalMirrorClient(std::shared_ptr<ControlPlaneClient> control, QString paneId,
                              std::optional<int64_t> cols, std::optional<int64_t> rows, QString mode, bool force,
                              std::optional<int64_t> historyLimit, bool open, std::optional<OpenLatency> openLatency,
                              std::weak_ptr<TerminalMirrorListener> listener, int keepaliveIntervalMs = 10000,
                              QObject *parent = nullptr);
    ~LocalTerminalMirrorClient() override;

    void connect() override;
    void detach() override;
    void reattach() override;
    void sendResize(int64_t cols, int64_t rows) override;
    void sendInput(const QByteArray &bytes) override;
    void sendHistoryMore() override;
    void sendOpenLatency(const QByteArray &frame) override;
    void sendContentParity(const QString &text) override;

    bool isClosedByUser() const { return m_closedByUser; }
    bool isEscalated() const { return m_escalated; }

Q_SIGNALS:
    // At most once, when the client gives up.
    void unavailable(const LocalAttachUnavailableReason &reason);
    // The stream's connection is ready and the attach request is about to go out.
    void connectSent();

private:
    void open();
    void send(const QByteArray &frame);
    QCoro::Task<> pump(std::shared_ptr<TerminalAttachSession> session, quint64 epoch, CancellationToken cancel);
    bool accepts(quint64 epoch) const;
    void streamEnded(quint64 epoch);
    void streamFailed(quint64 epoch, const QString &description);
    void dispatch(const TerminalProtocol::Frame &frame);
    void escalate(const LocalAttachUnavailableReason &reason);
    void keepalive();

    std::shared_ptr<ControlPlaneClient> m_control;
    QString m_paneId;
    QString m_mode;
    bool m_force;
    std::optional<int64_t> m_historyLimit;
    std::optional<int64_t> m_cols;
    std::optional<int64_t> m_rows;
    bool m_initialOpen;
    std::weak_ptr<TerminalMirrorListener> m_listener;
    std::optional<OpenLatency> m_openLatency;

    std::shared_ptr<TerminalAttachSession> m_session;
    std::shared_ptr<TerminalAttachSession> m_keepaliveSession;  // the stream the keepalive was started for
    quint64 m_keepaliveEpoch = 0;
    CancellationToken m_pumpCancel;
    QTimer m_keepalive;
    bool m_hasOpenedOnce = false;
    bool m_closedByUser = false;
    bool m_terminalEnded = false;
    bool m_escalated = false;
    quint64 m_epoch = 0;
};
