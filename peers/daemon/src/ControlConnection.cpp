/*
 * Serves one client on a local socket: bytes are gathered in a buffer, cut at line feeds, parsed
 * as JSON requests and answered with JSON lines that bear the request's id. Watch, terminal and
 * history requests open streams, kept in m_streams under that id until they finish, are cancelled
 * or the connection closes. One-shot commands run on the thread pool and their results return to
 * this object's thread. Unread requests and unsent replies are counted together with those of the
 * other connections in the ControlServer. Once m_closed is set, this object writes nothing more.
 */
#include "ControlConnection.h"

#include "AgentHistoryStream.h"
#include "AsyncWork.h"
#include "CommandHandlers.h"
#include "ControlServer.h"
#include "DaemonContext.h"
#include "DaemonLog.h"
#include "PaneWatcher.h"
#include "StdText.h"
#include "TerminalAttach.h"
#include "TerminalFrames.h"
#include "TerminalTestHooks.h"

#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

#include <QCryptographicHash>
#include <QLocalSocket>
#include <QTextStream>

using nlohmann::json;

namespace {

// Holds for the unfinished line left in the buffer after all complete lines have been taken out.
constexpr qsizetype kMaxLineBytes = 64 * 1024 * 1024;
// Holds for the replies waiting in one connection's socket; the server's limit over all
// connections applies besides.
constexpr qint64 kMaxUnsentBytes = 64 * 1024 * 1024;
// The socket takes in at most this much before it is read, so what a client
// sends is held (and counted) in one place, the connection's buffer.
constexpr qint64 kSocketReadChunk = 1024 * 1024;


bool tokensEqual(const QString &a, const QString &b)
{
    // Compare digests so the time taken does not depend on where they differ.
    const QByteArray da = QCryptographicHash::hash(a.toUtf8(), QCryptographicHash::Sha256);
    // Both digests have 32 bytes whatever the length of the tokens, so one index fits both.
    const QByteArray db = QCryptographicHash::hash(b.toUtf8(), QCryptographicHash::Sha256);
    unsigned char diff = 0;
    // Differences are gathered without leaving the loop early; diff stays 0 only when all 32 bytes
    // agree.
    for (qsizetype i = 0; i < da.size(); ++i)
        diff |= static_cast<unsigned char>(da[i] ^ db[i]);
    return diff == 0;
}

} // namespace

// Takes the socket over as its child and reports itself to the server; the destructor makes the
// matching connectionClosed() call. The server is held by reference and has to outlive the
// connection.
ControlConnection::ControlConnection(QLocalSocket *socket, ControlServer &server, QObject *parent)
    : QObject(parent), m_socket(socket), m_server(server)
{
    m_socket->setParent(this);
    m_socket->setReadBufferSize(kSocketReadChunk);
    m_server.connectionOpened();
    connect(m_socket, &QLocalSocket::readyRead, this, &ControlConnection::readLines);
    // Bytes that have gone out no longer count. The result is not needed, as sending only lowers
    // the sum.
    connect(m_socket, &QLocalSocket::bytesWritten, this, [this] { countBufferedBytes(); });
    // The streams are stopped at once, because deleteLater() takes effect only when control is
    // back in the event loop.
    connect(m_socket, &QLocalSocket::disconnected, this, [this]() {
        closeAll();
        deleteLater();
    });
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(m_server.limits().idleConnectionLimit);
    connect(&m_idleTimer, &QTimer::timeout, this, &ControlConnection::idleLimitReached);
    m_idleTimer.start();
    // Data may have come in before readyRead was connected, and no signal would follow for it.
    readLines();
}

// closeAll() does nothing if the connection was closed before. What is still counted is then taken
// back, so the server's sum does not keep bytes of a connection that is gone.
ControlConnection::~ControlConnection()
{
    closeAll();
    m_server.addBufferedBytes(-m_countedBytes);
    m_server.connectionClosed();
}

// Reports only the change since the last call: with 1000 bytes counted and now 300 unread and 200
// unsent, it adds -500. A closed connection holds 0, which also keeps this from touching m_socket
// after it was given away. False means that all connections together are over the limit, however
// little this one holds.
bool ControlConnection::countBufferedBytes()
{
    const qint64 held = m_closed ? 0 : m_buffer.size() - m_consumed + m_socket->bytesToWrite();
    m_server.addBufferedBytes(held - m_countedBytes);
    m_countedBytes = held;
    return !m_server.bufferedBytesOverLimit();
}

void ControlConnection::readLines()
{
    if (m_closed)
        return;
    const QByteArray received = m_socket->readAll();
    // Only received bytes restart the idle time; a call that finds nothing to read does not.
    if (!received.isEmpty())
        m_idleTimer.start();
    m_buffer += received;
    m_consumed = 0;
    for (;;) {
        const qsizetype nl = m_buffer.indexOf('\n', m_consumed);
        if (nl < 0)
            break;
        const QByteArray line = m_buffer.mid(m_consumed, nl - m_consumed);
        // Moved on before the line is handled, so that counts made while replying no longer
        // include it. The line itself is a copy and does not depend on the buffer.
        m_consumed = nl + 1;
        handleLine(line);
        // A reply can close the connection, in writeRaw. The remaining lines are then dropped.
        if (m_closed)
            return;
    }
    // Handled lines are removed in one go, so the rest is not shifted for each of them. From
    // "A\nB\nC" four bytes go and "C" waits for its end.
    m_buffer.remove(0, m_consumed);
    m_consumed = 0;
    std::optional<QString> refusal;
    if (m_buffer.size() > kMaxLineBytes)
        refusal = QStringLiteral("request line too long");
    else if (!countBufferedBytes())
        refusal = QStringLiteral("the daemon holds too much unfinished request data (more than %1 bytes over all "
                                 "connections); this connection is closed")
                      .arg(m_server.limits().maxBufferedBytes);
    if (refusal)
        endWithError(*refusal);
}

// Ends the connection with a last message. closeAll() comes first: it sets m_closed, so the count
// that follows gives back every byte held here.
void ControlConnection::endWithError(const QString &error)
{
    // The server sends the error and closes the socket; this connection ends.
    closeAll();
    m_idleTimer.stop();
    m_buffer.clear();
    countBufferedBytes();
    // The socket lives on in the server's hands. Without this its later signals would still call
    // into this object, which no longer has a socket. Deletion is deferred because callers further
    // up, such as readLines, are still running in it.
    m_socket->disconnect(this);
    m_server.endWithError(m_socket, error);
    m_socket = nullptr;
    deleteLater();
}

// Idle means no open stream, no command on a worker and no reply left to send. A half-received
// request does not count as work, so a client that stops in the middle of a line is closed as
// well.
bool ControlConnection::isIdle() const
{
    return m_streams.isEmpty() && m_requestsInWork == 0 && m_socket->bytesToWrite() == 0;
}

void ControlConnection::idleLimitReached()
{
    if (m_closed || !m_socket)
        return;
    // A busy connection gets a whole new interval, so it is looked at again later and not closed
    // the moment its work ends.
    if (!isIdle()) {
        m_idleTimer.start();
        return;
    }
    endWithError(QStringLiteral("idle connection closed after %1 ms without a request; connect again to send one")
                     .arg(m_server.limits().idleConnectionLimit.count()));
}

// Turns one line into a request or an error reply. Blank lines are passed over without an answer.
void ControlConnection::handleLine(const QByteArray &line)
{
    if (line.trimmed().isEmpty())
        return;
    QString parseError;
    const auto frame = JsonReader::parseObject(line, &parseError);
    if (!frame) {
        replyError(std::nullopt, QStringLiteral("malformed request: %1").arg(parseError));
        return;
    }
    JsonReader reader(*frame);
    const auto id = reader.optionalString("id");
    const QString zav = reader.requiredString("zav");
    const auto token = reader.optionalString("token");
    const json *args = reader.optionalObject("args");
    // Asked before the reader's other errors, because those replies carry the id, by which the
    // client finds the request they belong to.
    if (!id) {
        replyError(std::nullopt, QStringLiteral("malformed request: missing id"));
        return;
    }
    if (!reader.ok()) {
        replyError(id, QStringLiteral("malformed request: %1").arg(reader.error()));
        return;
    }
    // A cancel line carries no token; it can only end a stream this connection opened.
    const QString &required = m_server.context().controlToken();
    // An empty control token on the daemon's side means that none is asked for. A refusal is only
    // a reply; the connection stays open.
    if (!required.isEmpty() && zav != QLatin1String("cancel") && (!token || !tokensEqual(*token, required))) {
        replyError(id, QStringLiteral("unauthorized: the control token is missing or wrong"));
        return;
    }
    // Missing arguments become an empty object, so the handlers always have an object to read.
    handleRequest(*id, zav, args ? *args : json::object());
}

void ControlConnection::handleRequest(const QString &id, const QString &zav, const json &args)
{
    // Each request by its command, for benchmarks that count what a client asks.
    static const bool logRequests = qEnvironmentVariable("VORLIX_DAEMON_LOG_REQUESTS") == QLatin1String("1");
    if (logRequests)
        QTextStream(stderr) << "vorlix daemon: request " << zav.left(64) << Qt::endl;
    // Recorded before the command is looked up, so unknown names are passed to the recorder too.
    m_server.context().recorder().commandUsed(zav, args);
    if (zav == QLatin1String("cancel"))
        return cancel(id);
    if (zav == QLatin1String("watch"))
        return startWatch(id);
    if (zav == QLatin1String("terminal-attach"))
        return startAttach(id, args);
    if (zav == QLatin1String("claude-history"))
        return startHistory(id, args);
    if (zav == QLatin1String("terminal-input"))
        return terminalInput(id, args);
    if (zav == QLatin1String("terminal-detach"))
        return terminalDetach(id, args);
    // The test commands exist only while the session log is enabled. Otherwise their names go on
    // to the check below like any other.
    if (m_server.sessionLog().isEnabled() && TerminalTestHooks::handles(zav)) {
        const CommandOutcome outcome = TerminalTestHooks::handle(m_server, zav, args);
        if (outcome.ok)
            replyData(id, outcome.data);
        else
            replyError(id, outcome.error);
        return;
    }
    if (!CommandHandlers::isUnary(zav)) {
        replyError(id, QStringLiteral("unsupported command: %1").arg(zav.left(64)));
        return;
    }
    // The worker gets the context and not this connection, which may be deleted while the command
    // runs. The context has to outlive the work.
    DaemonContext *context = &m_server.context();
    ++m_requestsInWork;
    // Several commands may run at once, so replies can come in another order than the requests;
    // the id tells them apart. If the connection is deleted first, the callback is not run, and if
    // it is only closed, writeRaw drops the reply.
    AsyncWork::run(
        this, [context, zav, args]() { return CommandHandlers::handle(*context, zav, args); },
        [this, id, zav](const CommandOutcome &outcome) {
            --m_requestsInWork;
            if (zav == QLatin1String("tmux-source-set") && outcome.ok)
                m_server.tmuxSourceChosen();
            if (outcome.ok)
                replyData(id, outcome.data);
            else
                replyError(id, outcome.error);
        });
}

void ControlConnection::startWatch(const QString &id)
{
    if (m_streams.contains(id)) {
        replyError(id, QStringLiteral("a stream with this id is already open"));
        return;
    }
    // The start of each line is the same for the whole stream and is built once. For the id 7 a
    // line reads {"id":"7","ok":true,"event":...}, so the watcher has to pass a complete JSON
    // value.
    const QByteArray head = QByteArray("{\"id\":") + QByteArray::fromStdString(json(stdText(id)).dump()) + ",\"ok\":true,\"event\":";
    QPointer<ControlConnection> self(this);
    const quint64 handle = m_server.watcher().add([self, head](const QByteArray &event) {
        if (self)
            self->writeRaw(head + event + '}');
    });
    // endStream knows a watch by its handle not being 0, so add() must not return 0. The
    // recorder's session opened here is closed there.
    m_streams.insert(id, Stream{handle, m_server.context().recorder().sessionOpened(), {}, {}});
}

void ControlConnection::startAttach(const QString &id, const json &args)
{
    if (m_streams.contains(id)) {
        replyError(id, QStringLiteral("a stream with this id is already open"));
        return;
    }
    JsonReader reader(args);
    TerminalAttach::Options options;
    options.paneId = reader.requiredString("paneId");
    options.mode = reader.optionalString("mode").value_or(QStringLiteral("takeover"));
    // Sizes and limits outside what a terminal can be are ignored, not refused.
    const auto inRange = [](std::optional<int64_t> v, int64_t lo, int64_t hi) {
        // The range is checked before the value is narrowed to int. A width of 120 is kept, while
        // 0 or 20000 counts as not given; for the history limit the default in Options then stays.
        return v && *v >= lo && *v <= hi ? std::optional<int>(int(*v)) : std::nullopt;
    };
    options.cols = inRange(reader.optionalInt("cols"), 1, 10000);
    options.rows = inRange(reader.optionalInt("rows"), 1, 10000);
    options.historyLimit = inRange(reader.optionalInt("historyLimit"), 0, 1000000).value_or(options.historyLimit);
    options.open = reader.optionalBool("open").value_or(true);
    if (!reader.ok()) {
        replyError(id, QStringLiteral("invalid arguments: %1").arg(reader.error()));
        return;
    }
    // Stream ids are unique within one connection, but terminal sessions are shared over the
    // server. Two clients that pick the same id would meet here, and the second is refused.
    if (m_server.attach(QStringLiteral("local-") + id)) {
        replyError(id, QStringLiteral("a terminal session with this id is already open"));
        return;
    }
    QPointer<ControlConnection> self(this);
    auto *attach = new TerminalAttach(
        m_server.context(), id, options,
        [self, id](const QByteArray &frame) {
            if (self)
                self->write({{"id", stdText(id)}, {"ok", true}, {"event", {{"data", frame.toBase64().toStdString()}}}});
        },
        [self, id](const std::optional<QString> &error) {
            if (self)
                self->finishStream(id, error);
        },
        this);
    // The stream is stored and registered before start(), so that an end reported from within
    // start() finds it and cleans it up. The history stream below keeps the same order.
    m_streams.insert(id, Stream{0, 0, attach, {}});
    m_server.registerAttach(attach);
    m_server.sessionLog().attachRequested(attach->sessionId(), args);
    m_server.paneControl().added(attach, options.open);
    attach->start();
}

void ControlConnection::startHistory(const QString &id, const json &args)
{
    if (m_streams.contains(id)) {
        replyError(id, QStringLiteral("a stream with this id is already open"));
        return;
    }
    JsonReader reader(args);
    const QString paneId = reader.requiredString("paneId");
    const auto width = reader.optionalInt("width", 1, 10000);
    if (!reader.ok()) {
        replyError(id, QStringLiteral("invalid arguments: %1").arg(reader.error()));
        return;
    }
    if (!TmuxClient::isPaneId(paneId)) {
        replyError(id, QStringLiteral("invalid pane id"));
        return;
    }
    QPointer<ControlConnection> self(this);
    // The callbacks hold a guarded pointer, so an event that comes after the connection is gone is
    // dropped.
    auto *history = new AgentHistoryStream(
        m_server.context(), paneId, int(width.value_or(80)),
        [self, id](const json &event) {
            // The event's keys sit beside "id" and "ok", without an envelope.
            json line = event;
            line["id"] = stdText(id);
            line["ok"] = true;
            if (self)
                self->write(line);
        },
        [self, id](const std::optional<QString> &error) {
            if (self)
                self->finishStream(id, error);
        },
        this);
    m_streams.insert(id, Stream{0, 0, {}, history});
    history->start();
}

// Passes one frame of input to a terminal session. The session is looked up in the server, so the
// input may come on another connection than the one that shows the terminal.
void ControlConnection::terminalInput(const QString &id, const json &args)
{
    JsonReader reader(args);
    const QString sessionId = reader.requiredString("sessionId");
    const QString data = reader.requiredString("data");
    if (!reader.ok()) {
        replyError(id, QStringLiteral("invalid arguments: %1").arg(reader.error()));
        return;
    }
    const auto decoded = QByteArray::fromBase64Encoding(data.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        replyError(id, QStringLiteral("invalid arguments: data is not valid base64"));
        return;
    }
    TerminalAttach *attach = m_server.attach(sessionId);
    if (!attach) {
        replyError(id, QStringLiteral("terminal channel is disconnected: no such terminal session"));
        return;
    }
    const QByteArray &frame = decoded.decoded;
    m_server.sessionLog().inputReceived(sessionId, attach->paneId(), frame);
    // A mirror's keystrokes and sizes reach the pane only when it may take control.
    const bool drivesPane = !frame.isEmpty() && (frame.at(0) == char(TerminalFrames::Input)
                                                || frame.at(0) == char(TerminalFrames::Resize));
    // The first byte of a frame is its type. Only input and resize frames ask for permission;
    // others, and an empty frame, go through. The reply is the same when a frame is held back.
    if (!drivesPane || m_server.paneControl().allowsInput(attach))
        attach->input(frame);
    replyData(id, json::object());
}

// Ends a terminal session by its session id. An unknown session is answered as a success, so a
// second detach is no error.
void ControlConnection::terminalDetach(const QString &id, const json &args)
{
    JsonReader reader(args);
    const QString sessionId = reader.requiredString("sessionId");
    if (!reader.ok()) {
        replyError(id, QStringLiteral("invalid arguments: %1").arg(reader.error()));
        return;
    }
    m_server.sessionLog().detachRequested(sessionId);
    if (TerminalAttach *attach = m_server.attach(sessionId)) {
        // The stream ends without a final frame: the client has stopped reading it.
        attach->stop();
        m_server.unregisterAttach(sessionId);
        attach->deleteLater();
        // The request's id is that of the detach, not of the stream, so the stream is found by its
        // attach. The loop has to end after the erase, which makes the iterator invalid.
        for (auto it = m_streams.begin(); it != m_streams.end(); ++it) {
            if (it->attach == attach) {
                m_streams.erase(it);
                break;
            }
        }
    }
    replyData(id, json::object());
}

// Here the request's id is the id of the stream to end. An id without a stream gets no answer at
// all.
void ControlConnection::cancel(const QString &id)
{
    if (!m_streams.contains(id))
        return;
    // A copy, since endStream removes the entry. The "done" line follows the stop and is the last
    // one for this id.
    const Stream stream = m_streams.value(id);
    if (stream.attach)
        stream.attach->stop();
    if (stream.history) {
        stream.history->stop();
        DaemonLog::line(QStringLiteral("claude-history %1 cancelled").arg(id.left(64)));
    }
    endStream(id);
    write({{"id", stdText(id)}, {"done", true}});
}

void ControlConnection::finishStream(const QString &id, const std::optional<QString> &error)
{
    if (error)
        replyError(id, *error);
    else
        write({{"id", stdText(id)}, {"done", true}});
    // If the write above closed the connection, closeAll() has removed the stream already and this
    // does nothing.
    endStream(id);
}

// Removes a stream and frees what belongs to it, without telling the client. It does not stop a
// terminal, so callers that end one early have to do that first; a history stream may be stopped a
// second time here.
void ControlConnection::endStream(const QString &id)
{
    auto it = m_streams.find(id);
    if (it == m_streams.end())
        return;
    const Stream stream = *it;
    // Erased before the cleanup, so a call that comes back in for the same id finds nothing. The
    // objects are deleted later because one of them may be the caller.
    m_streams.erase(it);
    if (stream.watchHandle) {
        m_server.watcher().remove(stream.watchHandle);
        m_server.context().recorder().sessionClosed(stream.session);
    }
    if (stream.attach) {
        m_server.unregisterAttach(stream.attach->sessionId());
        stream.attach->deleteLater();
    }
    if (stream.history) {
        stream.history->stop();
        stream.history->deleteLater();
    }
}

void ControlConnection::write(const json &frame)
{
    // Without indentation and with line breaks escaped in strings, a frame stays on one line, as
    // the protocol needs. By default dump() throws on invalid UTF-8; here such bytes are replaced.
    writeRaw(QByteArray::fromStdString(frame.dump(-1, ' ', false, json::error_handler_t::replace)));
}

void ControlConnection::writeRaw(const QByteArray &line)
{
    if (m_closed || m_socket->state() != QLocalSocket::ConnectedState)
        return;
    m_socket->write(line + '\n');
    if (m_socket->bytesToWrite() > kMaxUnsentBytes || !countBufferedBytes()) {
        // A client that does not read its replies loses its connection.
        m_socket->abort();
        // abort() may already have led here through the disconnected signal; closeAll() and
        // deleteLater() both bear being called twice.
        closeAll();
        // Gives the bytes back now, so other connections do not run into the limit while this one
        // waits for its deletion.
        countBufferedBytes();
        deleteLater();
    }
}

void ControlConnection::replyData(const QString &id, json data)
{
    write({{"id", stdText(id)}, {"ok", true}, {"data", std::move(data)}});
}

void ControlConnection::replyError(const std::optional<QString> &id, const QString &error)
{
    json frame{{"ok", false}, {"error", stdText(error)}};
    // A line that could not be read far enough has no id, and its error goes out without one.
    if (id)
        frame["id"] = stdText(*id);
    write(frame);
}

void ControlConnection::closeAll()
{
    if (m_closed)
        return;
    // Set before the streams are stopped, so that anything they still send is dropped and a nested
    // call returns at once.
    m_closed = true;
    // The ids are copied first, because endStream erases from the map during the loop.
    const auto ids = m_streams.keys();
    for (const QString &id : ids) {
        const Stream stream = m_streams.value(id);
        if (stream.attach)
            stream.attach->stop();
        endStream(id);
    }
}
