#pragma once

#include "IoReactor.h"
#include "LineAccumulator.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

class QObject;
class QSocketNotifier;
class QTimer;

// One client connection to the daemon's Unix-domain stream socket that sends
// text lines and delivers the lines it receives. It serves exactly one
// exchange and is never reused.
//
// The connection runs on the thread of its `queue` object: start() must be
// called there, and every handler is called there. close() may be called from
// any thread; it is carried out on the queue.
//
// Before the connection reports ready it checks that the process at the other
// end runs as this user, so a token is never sent to someone else's socket.
//
// A long-lived connection (a stream) waits for its replies with a socket
// notifier of its own. A short one (a unary request) waits through the
// thread's IoReactor instead, which spares the event dispatcher a wake-up
// when the wait begins and another when it ends.
class NDJSONConnection final : public std::enable_shared_from_this<NDJSONConnection>, private IoReactor::Watcher {
public:
    enum class Waiting { OwnNotifier, ThreadReactor };

    using ReadyHandler = std::function<void()>;
    using LineHandler = std::function<void(const QByteArray &line)>;  // UTF-8, without the LF
    using CloseHandler = std::function<void(std::exception_ptr error)>;
    // Takes over the reading: the bytes of the line still arriving, a
    // duplicate of the socket (its taker closes it) and the line cap.
    using LongLineHandOff = std::function<void(QByteArray pending, int socket, qsizetype maxLineBytes)>;

    static constexpr int kConnectTimeoutMs = 2000;
    static constexpr int kMaxSocketPathBytes = 103;
    static constexpr int kReadChunkBytes = 65536;

    // Throws DaemonUnavailable when no file exists at the path or the path is
    // too long; nothing is opened yet.
    static std::shared_ptr<NDJSONConnection> create(const QString &socketPath, QObject *queue,
                                                    Waiting waiting = Waiting::OwnNotifier);
    ~NDJSONConnection();

    NDJSONConnection(const NDJSONConnection &) = delete;
    NDJSONConnection &operator=(const NDJSONConnection &) = delete;

    // Stores the handlers, starts the connect deadline and dials. Called once.
    void start(ReadyHandler onReady, LineHandler onLine, CloseHandler onClose);
    // Appends one LF and sends; a send failure closes the connection.
    void sendLine(const QByteArray &utf8Text);
    // Closes at most once and calls the close handler with the error.
    void finish(std::exception_ptr error = nullptr);
    // finish() from any thread, carried out on the queue.
    void close(std::exception_ptr error = nullptr);

    bool isReady() const { return m_ready; }
    bool isFinished() const { return m_finished; }
    const QString &socketPath() const { return m_socketPath; }
    QObject *queue() const { return m_queue; }

    // Once a line still arriving passes `bytes`, the connection stops
    // reading and hands the rest to `handOff`: a reader on another thread,
    // so that a long line is not read on this one. Without a duplicate
    // socket to hand over, it reads on.
    void handOffLongLines(qsizetype bytes, LongLineHandOff handOff)
    {
        m_handOffBytes = bytes;
        m_handOff = std::move(handOff);
    }
    // The reader elsewhere gives the reading back (a stream goes on after a
    // long line): `rest`, what it received after the lines it took, comes
    // first, and a later long line is handed off again.
    void resumeReading(QByteArray rest);

    // For tests: a smaller line cap.
    void setMaxLineBytes(qsizetype bytes) { m_accumulator = LineAccumulator(bytes); }

private:
    NDJSONConnection(QString socketPath, QByteArray nativePath, QObject *queue, Waiting waiting);
    void ioReady(uint32_t events) override;
    void watchReadable();
    void dial();
    void becomeReady();
    void dialFailed(int code);
    void onReadable();
    void onWritable();
    void flushWrites();
    void releaseResources();
    void stopReading();
    // Received bytes to lines and their handler; false once this
    // connection reads no more here (finished, or its reading handed off).
    bool take(QByteArrayView bytes);
    bool handOffLongLine();

    QString m_socketPath;
    QByteArray m_nativePath;  // the path in the file system's encoding
    QPointer<QObject> m_queue;
    int m_fd = -1;
    Waiting m_waiting;
    QPointer<IoReactor> m_reactor;  // with Waiting::ThreadReactor, once ready
    quint64 m_reactorWatch = 0;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QTimer *m_connectTimer = nullptr;
    QTimer *m_retryTimer = nullptr;
    LineAccumulator m_accumulator;
    QByteArray m_outgoing;
    qsizetype m_outgoingPos = 0;
    bool m_started = false;
    bool m_dialing = false;
    bool m_ready = false;
    bool m_finished = false;
    ReadyHandler m_onReady;
    LineHandler m_onLine;
    CloseHandler m_onClose;
    qsizetype m_handOffBytes = 0;
    LongLineHandOff m_handOff;
    bool m_readingAway = false;
};
