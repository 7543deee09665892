/*
 * Plays a relay's terminal and conversation endpoints on top of a RelayPeer. An upgrade to the
 * attach path first passes refusalFor(); accept() then records it as an Attach, settles who holds
 * the pane and greets it. Later frames go to received(), which stores them and answers by opcode.
 * At most one live attach per pane is the holder, and only its input is echoed. A closed socket
 * just marks its record, so the frames and close reason stay readable.
 */
#include "RelayPeerTerminal.h"

#include "RelayPeer.h"
#include "RelayPeerStream.h"

#include <QTimer>
#include <QWebSocket>

#include <nlohmann/json.hpp>

namespace {

// Opcodes of the terminal frames, as the relay speaks them.
enum TerminalOp : unsigned char {
    // The opcode is the first byte of a frame and the rest is payload. Input, resize, detach, ping
    // and history-more are what received() looks for; the others are sent from here.
    OpInput = 1, OpResize = 2, OpOutput = 3, OpReady = 4, OpExit = 5, OpDetach = 7, OpPing = 8, OpGeometry = 9,
    OpHistory = 10, OpHistoryEnd = 11, OpHistoryMore = 12, OpHistoryOlder = 13, OpHistoryOlderEnd = 14, OpPong = 15,
};

QByteArray terminalFrame(unsigned char op, const QByteArray &payload = {})
{
    // Opcode 3 with "hi" gives the three bytes 03 68 69.
    return QByteArray(1, char(op)) + payload;
}

QByteArray terminalJsonFrame(unsigned char op, const nlohmann::json &payload)
{
    return terminalFrame(op, QByteArray::fromStdString(payload.dump()));
}

} // namespace

QList<QByteArray> RelayPeerTerminal::Attach::framesOf(int opcode) const
{
    QList<QByteArray> out;
    for (const QByteArray &frame : received) {
        // Empty frames are recorded too, so the size is tested before the first byte is read.
        if (!frame.isEmpty() && static_cast<unsigned char>(frame.at(0)) == opcode)
            out.append(frame);
    }
    return out;
}

RelayPeerTerminal::RelayPeerTerminal(RelayPeer &peer, QObject *parent) : QObject(parent), m_peer(peer)
{
    // The peer keeps callbacks that capture `this`, so the terminal must stay alive while the peer
    // can still take attach requests.
    m_peer.refuseWebSocket("/api/terminal/attach", [this](const RelayPeerRequest &request) { return refusalFor(request); });
    m_peer.onWebSocket("/api/terminal/attach",
                       [this](QWebSocket *socket, const RelayPeerRequest &request) { accept(socket, request); });
    m_peer.stream("GET", "/api/conversation");
    connect(&m_peer, &RelayPeer::streamOpened, this, [this](RelayPeerStream *stream) {
        if (stream->request().encodedPath != "/api/conversation")
            return;
        // The turns are parsed when a stream opens, so serveConversation() affects later streams
        // and not those already open.
        const nlohmann::json frame{{"type", "conversation-history"},
                                   {"turns", nlohmann::json::parse(m_conversationTurns.toStdString(), nullptr, false)}};
        stream->sendEvent(QByteArray::fromStdString(frame.dump()));
    });
}

RelayPeerTerminal::~RelayPeerTerminal() = default;

void RelayPeerTerminal::refuseNext(int status, int count)
{
    m_refuseNextStatus = status;
    m_refuseNextCount = count;
}

void RelayPeerTerminal::setGreeting(const QByteArray &history, const QByteArray &output)
{
    m_history = history;
    m_output = output;
}

// The counted refusals from refuseNext() come before the standing one: after refuseNext(503, 2)
// two upgrades get 503 and the third gets m_refusal. A counted status of 0 lets the upgrade
// through.
int RelayPeerTerminal::refusalFor(const RelayPeerRequest &)
{
    if (m_refuseNextCount > 0) {
        --m_refuseNextCount;
        return m_refuseNextStatus;
    }
    return m_refusal;
}

void RelayPeerTerminal::serveConversation(const nlohmann::json &turns)
{
    m_conversationTurns = QByteArray::fromStdString(turns.dump());
}

void RelayPeerTerminal::failConversation(int status)
{
    // Newer than the constructor's stream route, so it wins for later requests; streams already
    // open go on.
    m_peer.on("GET", "/api/conversation", RelayPeerReply::json(status, {{"error", "unavailable"}}));
}

bool RelayPeerTerminal::waitForAttaches(int atLeast, int timeoutMs) const
{
    return RelayPeer::waitUntil([&] { return attachCount() >= atLeast; }, timeoutMs);
}

void RelayPeerTerminal::accept(QWebSocket *socket, const RelayPeerRequest &request)
{
    auto attach = std::make_shared<Attach>();
    attach->socket = socket;
    attach->request = request;
    attach->paneId = request.queryValue(QStringLiteral("paneId"));
    attach->bearer = request.header("Authorization");
    attach->open = request.queryValue(QStringLiteral("open")) == QLatin1String("1");
    m_attaches.append(attach);

    // The socket handlers hold the record weakly, so a connection does not keep it alive.
    std::weak_ptr<Attach> weak = attach;
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this, weak](const QByteArray &frame) {
        if (auto a = weak.lock())
            received(a, frame);
    });
    connect(socket, &QWebSocket::disconnected, this, [weak, socket] {
        if (auto a = weak.lock()) {
            a->closed = true;
            a->closeCode = int(socket->closeCode());
            a->closeReason = socket->closeReason();
            // Frees the pane: the next attach becomes holder even without "open".
            a->holder = false;
        }
    });

    // Control of the pane: an explicit open takes it from the holder.
    std::shared_ptr<Attach> holder;
    for (const auto &other : m_attaches) {
        if (other != attach && other->holder && !other->closed && other->paneId == attach->paneId)
            holder = other;
    }
    // Say A holds a pane. B attaching without open=1 is greeted but does not become holder; C
    // attaching with open=1 does, and A is sent an exit. The reason is "displaced_by_open" if A
    // and C sent the same Authorization header, else "displaced_by_other_device".
    if (!holder || attach->open) {
        attach->holder = true;
        if (holder) {
            holder->holder = false;
            sendExit(holder, holder->bearer == attach->bearer ? QStringLiteral("displaced_by_open")
                                                              : QStringLiteral("displaced_by_other_device"));
        }
    }
    greet(attach);
    // Emitted after the greeting, so frames a listener sends follow it.
    Q_EMIT attachOpened(attach);
}

void RelayPeerTerminal::greet(const std::shared_ptr<Attach> &attach)
{
    // Each size falls back by itself when missing or not a number: cols=120 without rows gives 120
    // by 24.
    bool colsOk = false, rowsOk = false;
    const int cols = attach->request.queryValue(QStringLiteral("cols")).toInt(&colsOk);
    const int rows = attach->request.queryValue(QStringLiteral("rows")).toInt(&rowsOk);
    const QString mode = attach->request.queryValue(QStringLiteral("mode")) == QLatin1String("owned")
        ? QStringLiteral("owned")
        : QStringLiteral("takeover");
    sendFrame(attach, terminalJsonFrame(OpReady, {{"paneId", attach->paneId.toStdString()},
                                                  {"cols", colsOk ? cols : 80},
                                                  {"rows", rowsOk ? rows : 24},
                                                  {"mode", mode.toStdString()}}));
    // History, its end marker and output go out in this order even when their texts are empty.
    sendFrame(attach, terminalFrame(OpHistory, m_history));
    sendFrame(attach, terminalFrame(OpHistoryEnd));
    sendFrame(attach, terminalFrame(OpOutput, m_output));
}

void RelayPeerTerminal::received(const std::shared_ptr<Attach> &attach, const QByteArray &frame)
{
    // Recorded before the opcode is looked at, so empty, unknown and unanswered frames show up in
    // framesOf() or the list as well.
    attach->received.append(frame);
    if (frame.isEmpty())
        return;
    switch (static_cast<unsigned char>(frame.at(0))) {
    case OpPing:
        if (!m_answersPings)
            break;
        // With a pong mode set the answer carries JSON; otherwise it is the bare opcode byte.
        sendFrame(attach, m_pongMode ? terminalJsonFrame(OpPong, {{"mode", m_pongMode->toStdString()}})
                                     : terminalFrame(OpPong));
        break;
    case OpResize:
        // Needs the opcode and four payload bytes, which return unchanged: 02 00 50 00 18 is
        // answered with 09 00 50 00 18. Shorter frames get no answer and further bytes are
        // dropped.
        if (frame.size() >= 5)
            sendFrame(attach, terminalFrame(OpGeometry, frame.mid(1, 4)));
        break;
    case OpHistoryMore:
        sendFrame(attach, terminalFrame(OpHistoryOlder, "older relay line\r\n"));
        // One older line is all there is, so the end frame reports the top at the first request.
        sendFrame(attach, terminalJsonFrame(OpHistoryOlderEnd, {{"atTop", true}, {"lines", 1}}));
        break;
    case OpInput:
        // Input from an attach that lost or never had the pane is recorded but not echoed.
        if (attach->holder)
            sendFrame(attach, terminalFrame(OpOutput, frame.mid(1)));  // echoed, as a shell would
        break;
    case OpDetach:
    default:
        break;
    }
}

void RelayPeerTerminal::sendFrame(const std::shared_ptr<Attach> &attach, const QByteArray &frame)
{
    if (attach->socket && !attach->closed)
        attach->socket->sendBinaryMessage(frame);
}

void RelayPeerTerminal::sendExit(const std::shared_ptr<Attach> &attach, const QString &reason)
{
    // Counted by the prefix of the reason, so a displacement reason passed in by a direct caller
    // counts too.
    if (reason.startsWith(QLatin1String("displaced_")))
        ++m_displacementsSent;
    attach->holder = false;
    // Sent ahead of the close, so the client can read the reason before the connection ends.
    sendFrame(attach, terminalJsonFrame(OpExit, {{"code", 0}, {"reason", reason.toStdString()}}));
    if (QWebSocket *socket = attach->socket)
        socket->close(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("exit"));
}

void RelayPeerTerminal::closeWithoutExit(const std::shared_ptr<Attach> &attach)
{
    // Gives up the pane like sendExit() but sends no exit frame, and closes with 1001 (going away)
    // where sendExit() uses 1000 (normal).
    attach->holder = false;
    if (QWebSocket *socket = attach->socket)
        socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("gone"));
}
