#pragma once

#include "RelayPeerRequest.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <optional>

class QWebSocket;
class RelayPeer;

// The relay's live terminal on a relay peer: the WebSocket
// "/api/terminal/attach" speaking the binary terminal frames, and the
// conversation stream "/api/conversation" from which older history is made.
//
// Each accepted attach is greeted with ready (its paneId, cols and rows),
// one history frame, the history end and one output frame. Pings are
// answered with a pong (empty or carrying a mode), resizes with a geometry
// frame, an older-history request with one older page and its end. Every
// frame a client sends is recorded, and so is how its socket closed.
//
// One attach per pane holds control: an explicit open ("open=1") takes it
// and ends the holder with "displaced_by_other_device" (another bearer) or
// "displaced_by_open" (the same bearer); a mirror ("open=0") displaces
// nobody. Upgrades can be refused with an HTTP status.
class RelayPeerTerminal : public QObject {
    Q_OBJECT
public:
    struct Attach {
        QPointer<QWebSocket> socket;
        RelayPeerRequest request;
        QString paneId;
        QByteArray bearer;  // the Authorization header as sent
        bool open = false;
        bool holder = false;
        QList<QByteArray> received;  // frames from the client, in order
        bool closed = false;
        int closeCode = -1;
        QString closeReason;

        // Received frames of one opcode.
        QList<QByteArray> framesOf(int opcode) const;
    };

    explicit RelayPeerTerminal(RelayPeer &peer, QObject *parent = nullptr);
    ~RelayPeerTerminal() override;

    // Every upgrade is refused with `status` (0: accepted again).
    void setRefusal(int status) { m_refusal = status; }
    // The next `count` upgrades are refused with `status`.
    void refuseNext(int status, int count = 1);
    // Pongs carry this mode ("owned" or "takeover"), or nothing.
    void setPongMode(std::optional<QString> mode) { m_pongMode = std::move(mode); }
    // A silent peer answers no ping.
    void setAnswersPings(bool answers) { m_answersPings = answers; }
    void setGreeting(const QByteArray &history, const QByteArray &output);

    QList<std::shared_ptr<Attach>> attaches() const { return m_attaches; }
    std::shared_ptr<Attach> lastAttach() const { return m_attaches.isEmpty() ? nullptr : m_attaches.last(); }
    int attachCount() const { return int(m_attaches.size()); }
    // Exit frames with a displacement reason sent so far.
    int displacementsSent() const { return m_displacementsSent; }

    void sendFrame(const std::shared_ptr<Attach> &attach, const QByteArray &frame);
    // An exit frame with `reason`, then the peer closes the socket.
    void sendExit(const std::shared_ptr<Attach> &attach, const QString &reason);
    // Closes the socket without an exit frame.
    void closeWithoutExit(const std::shared_ptr<Attach> &attach);

    // The conversation stream answers with one history frame of these turns.
    void serveConversation(const nlohmann::json &turns);
    // The conversation stream fails with `status`.
    void failConversation(int status);

    bool waitForAttaches(int atLeast, int timeoutMs = 5000) const;

Q_SIGNALS:
    void attachOpened(const std::shared_ptr<RelayPeerTerminal::Attach> &attach);

private:
    void accept(QWebSocket *socket, const RelayPeerRequest &request);
    void received(const std::shared_ptr<Attach> &attach, const QByteArray &frame);
    void greet(const std::shared_ptr<Attach> &attach);
    int refusalFor(const RelayPeerRequest &request);

    RelayPeer &m_peer;
    QList<std::shared_ptr<Attach>> m_attaches;
    int m_refusal = 0;
    int m_refuseNextStatus = 0;
    int m_refuseNextCount = 0;
    std::optional<QString> m_pongMode;
    bool m_answersPings = true;
    QByteArray m_history = "relay history line 1\r\nrelay history line 2";
    QByteArray m_output = "relay$ ";
    int m_displacementsSent = 0;
    QByteArray m_conversationTurns = "[]";  // compact JSON
};
