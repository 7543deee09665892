/*
 * Dials a Unix-domain socket without blocking, checks the peer's user, then moves newline-ended
 * text both ways until finish() ends the exchange. start() leads to dial(), which settles at once
 * or waits on a notifier or timer; a successful connect goes through becomeReady(), which begins
 * reading and flushes lines queued earlier. Received bytes pass through take() to become lines,
 * and a long partial line can go to another reader until resumeReading(). Dial, read and send
 * failures meet in finish(). Handlers may finish the connection or drop its last reference, so
 * code around them holds a local shared pointer and rechecks m_finished.
 */
#include "NDJSONConnection.h"

#include "ControlPlaneError.h"
#include "ControlSocketError.h"
#include "DaemonUnavailable.h"

#include <QFile>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// A socket whose listen backlog is full refuses with EAGAIN; the dial is then
// retried until it succeeds or the connect deadline ends it.
constexpr int kDialRetryMs = 20;

// Deleted at once on its own thread (also from inside its own signal, which
// Qt allows), else handed to that thread.
void disposeLater(QObject *object)
{
    if (!object)
        return;
    if (QThread::currentThread() == object->thread())
        delete object;
    else
        object->deleteLater();
}
}

std::shared_ptr<NDJSONConnection> NDJSONConnection::create(const QString &socketPath, QObject *queue,
                                                           Waiting waiting)
{
    struct stat info {};
    const QByteArray native = QFile::encodeName(socketPath);
    if (native.isEmpty() || ::stat(native.constData(), &info) != 0)
        throw DaemonUnavailable(QStringLiteral("socket not reachable (ENOENT): ") + socketPath);
    // The limit counts UTF-8 bytes, not characters: 103 bytes pass and 104 throw, which leaves
    // room for the ending NUL in Linux's 108-byte sun_path.
    const qsizetype bytes = socketPath.toUtf8().size();
    if (bytes > kMaxSocketPathBytes)
        throw DaemonUnavailable(QStringLiteral("socket path too long for AF_UNIX (%1 bytes, max %2): %3")
                                    .arg(bytes)
                                    .arg(kMaxSocketPathBytes)
                                    .arg(socketPath));
    // The constructor is private, which rules out make_shared. The shared_ptr must exist before
    // start(), because shared_from_this() throws without an owner.
    return std::shared_ptr<NDJSONConnection>(new NDJSONConnection(socketPath, native, queue, waiting));
}

NDJSONConnection::NDJSONConnection(QString socketPath, QByteArray nativePath, QObject *queue, Waiting waiting)
    : m_socketPath(std::move(socketPath)), m_nativePath(std::move(nativePath)), m_queue(queue), m_waiting(waiting)
{
}

// Dropping the last reference releases everything but does not call the close handler; only
// finish() reports an end.
NDJSONConnection::~NDJSONConnection()
{
    m_finished = true;
    releaseResources();
}

// Stops the waiting but keeps the socket open, so writes can go on during a hand-off. The notifier
// is only disabled and can be enabled again, while the reactor watch is given up and must be
// registered anew.
void NDJSONConnection::stopReading()
{
    if (m_reactorWatch) {
        if (m_reactor)
            m_reactor->unwatch(m_reactorWatch, m_fd);
        m_reactorWatch = 0;
    }
    if (m_readNotifier)
        m_readNotifier->setEnabled(false);
}

// Runs from finish() and again from the destructor, so pointers and descriptor are reset to make
// the second pass do nothing. The watches go before the descriptor is closed: its number can be
// reused at once by another open, and a watch left behind would then refer to a foreign file.
void NDJSONConnection::releaseResources()
{
    stopReading();
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
    if (m_connectTimer)
        m_connectTimer->stop();
    if (m_retryTimer)
        m_retryTimer->stop();
    disposeLater(m_readNotifier);
    disposeLater(m_writeNotifier);
    disposeLater(m_connectTimer);
    disposeLater(m_retryTimer);
    m_readNotifier = m_writeNotifier = nullptr;
    m_connectTimer = m_retryTimer = nullptr;
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void NDJSONConnection::start(ReadyHandler onReady, LineHandler onLine, CloseHandler onClose)
{
    // A connection closed before it started (a cancelled request) keeps no
    // handlers, so nothing it would hold stays alive.
    if (m_started || m_finished || !m_queue)
        return;
    m_onReady = std::move(onReady);
    m_onLine = std::move(onLine);
    m_onClose = std::move(onClose);
    m_started = true;

    // A local socket usually connects at once; otherwise the dial goes on
    // under the connect deadline.
    auto keepAlive = shared_from_this();
    // The ready or close handler can already run inside this call, before start() returns.
    dial();
    if (m_ready || m_finished)
        return;
    std::weak_ptr<NDJSONConnection> weak = weak_from_this();
    // Created only when the first dial left the outcome open. This one deadline spans all later
    // retries, since dial() never restarts it.
    m_connectTimer = new QTimer;
    m_connectTimer->setSingleShot(true);
    m_connectTimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_connectTimer, &QTimer::timeout, m_connectTimer, [weak] {
        auto self = weak.lock();
        if (self && !self->m_ready)
            self->finish(std::make_exception_ptr(DaemonUnavailable(
                QStringLiteral("connect timeout after %1ms").arg(kConnectTimeoutMs))));
    });
    m_connectTimer->start(kConnectTimeoutMs);
}

// Makes one connection attempt, called by start() and again by the retry timer. Each attempt ends
// in one of four ways: ready, waiting for writability, waiting for the retry timer, or failed.
void NDJSONConnection::dial()
{
    if (m_finished)
        return;
    // A retry after EAGAIN finds the socket still open and uses it again.
    if (m_fd < 0) {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_fd < 0) {
            dialFailed(errno);
            return;
        }
    }
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // Copying at most one byte less than the array keeps the last byte of the zeroed structure as
    // the terminating NUL.
    std::memcpy(address.sun_path, m_nativePath.constData(),
                size_t(qMin<qsizetype>(m_nativePath.size(), sizeof(address.sun_path) - 1)));
    int rc;
    do {
        rc = ::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof(address));
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        becomeReady();
        return;
    }
    // Saved at once, because the calls that follow may overwrite errno.
    const int code = errno;
    std::weak_ptr<NDJSONConnection> weak = weak_from_this();
    if (code == EINPROGRESS) {
        // Tells onWritable() that the next writable event carries the result of the connect, not
        // room for more output.
        m_dialing = true;
        if (!m_writeNotifier) {
            m_writeNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Write);
            QObject::connect(m_writeNotifier, &QSocketNotifier::activated, m_writeNotifier, [weak] {
                if (auto self = weak.lock())
                    self->onWritable();
            });
        }
        m_writeNotifier->setEnabled(true);
        return;
    }
    if (code == EAGAIN) {
        if (!m_retryTimer) {
            m_retryTimer = new QTimer;
            m_retryTimer->setSingleShot(true);
            QObject::connect(m_retryTimer, &QTimer::timeout, m_retryTimer, [weak] {
                if (auto self = weak.lock())
                    self->dial();
            });
        }
        // The timer fires once and is armed again by each attempt that meets EAGAIN: dials at
        // about 20, 40 and 60 ms, and so on, at most about 100 of them within the 2000 ms
        // deadline.
        m_retryTimer->start(kDialRetryMs);
        return;
    }
    dialFailed(code);
}

// ENOENT is possible even though create() found the file, since it may vanish in between;
// ECONNREFUSED means the file exists but nobody listens. No code that arrives here is retried.
void NDJSONConnection::dialFailed(int code)
{
    if (code == ECONNREFUSED || code == ENOENT) {
        const QString name = code == ECONNREFUSED ? QStringLiteral("ECONNREFUSED") : QStringLiteral("ENOENT");
        finish(std::make_exception_ptr(
            DaemonUnavailable(QStringLiteral("socket not reachable (%1): dial failed").arg(name))));
        return;
    }
    finish(std::make_exception_ptr(DaemonUnavailable(QString::fromLocal8Bit(std::strerror(code)))));
}

// Both ways to connect, at once in dial() or later in onWritable(), pass through here, so neither
// can skip the check of the peer. A failed check finishes the connection before the ready handler
// runs or a queued byte is sent.
void NDJSONConnection::becomeReady()
{
    if (m_finished)
        return;
    // The daemon runs as this user; anything else listening here gets nothing.
    ucred peer {};
    socklen_t length = sizeof(peer);
    if (::getsockopt(m_fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof(peer)) {
        finish(std::make_exception_ptr(
            DaemonUnavailable(QStringLiteral("socket peer credentials unavailable: ") + m_socketPath)));
        return;
    }
    static const uid_t self = ::geteuid();  // this process never changes its user
    if (peer.uid != self) {
        finish(std::make_exception_ptr(DaemonUnavailable(
            QStringLiteral("socket peer runs as another user (uid %1): %2").arg(peer.uid).arg(m_socketPath))));
        return;
    }

    // Set before the handler runs, so that a sendLine() inside it sends directly instead of only
    // queueing.
    m_ready = true;
    m_dialing = false;
    if (m_connectTimer) {
        m_connectTimer->stop();
        disposeLater(m_connectTimer);
        m_connectTimer = nullptr;
    }
    // Registered before the ready handler, so that a finish() inside the handler finds the watch
    // and removes it.
    watchReadable();
    auto keepAlive = shared_from_this();
    if (m_onReady) {
        // The handler runs from a local copy and its member is cleared first: it is called once,
        // and a finish() during the call cannot destroy the function being executed.
        ReadyHandler onReady = m_onReady;
        m_onReady = nullptr;
        onReady();
    }
    if (m_finished)
        return;
    // Sends what sendLine() queued while the dial was still under way.
    flushWrites();
}

// Also used by resumeReading() to register again after a hand-off. A watch id of 0 means the
// reactor took no watch, and the connection falls back to a notifier of its own.
void NDJSONConnection::watchReadable()
{
    if (m_waiting == Waiting::ThreadReactor) {
        m_reactor = IoReactor::forCurrentThread();
        m_reactorWatch = m_reactor->watch(m_fd, EPOLLIN, this);
        if (m_reactorWatch)
            return;
    }
    std::weak_ptr<NDJSONConnection> weak = weak_from_this();
    m_readNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Read);
    QObject::connect(m_readNotifier, &QSocketNotifier::activated, m_readNotifier, [weak] {
        if (auto self = weak.lock())
            self->onReadable();
    });
}

// The reactor watch is armed again after each event. onReadable() may have finished the connection
// or handed its reading off; both set the watch id to 0, and then it must stay unarmed.
void NDJSONConnection::ioReady(uint32_t)
{
    auto keepAlive = shared_from_this();
    onReadable();
    // Bytes left for the next turn, or none yet: wait again.
    if (m_finished || !m_reactorWatch)
        return;
    if (m_reactor && m_reactor->rearm(m_reactorWatch, m_fd, EPOLLIN))
        return;
    // errno comes from the failed rearm; with the reactor already destroyed there is no such call,
    // so EBADF stands in.
    const int code = m_reactor ? errno : EBADF;
    finish(std::make_exception_ptr(ControlSocketError(code, QStringLiteral("read"))));
}

// One notifier serves two waits: the end of a pending connect and room in the send buffer.
// m_dialing tells them apart.
void NDJSONConnection::onWritable()
{
    if (m_finished)
        return;
    if (m_dialing) {
        m_dialing = false;
        if (m_writeNotifier)
            m_writeNotifier->setEnabled(false);
        // SO_ERROR holds the result of the asynchronous connect, with 0 for success; writability
        // alone does not tell success from failure.
        int error = 0;
        socklen_t length = sizeof(error);
        if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            error = errno;
        if (error != 0)
            dialFailed(error);
        else
            becomeReady();
        return;
    }
    flushWrites();
}

// Before the connection is ready the line only waits in the buffer; after the finish it is dropped
// without notice.
void NDJSONConnection::sendLine(const QByteArray &utf8Text)
{
    if (m_finished)
        return;
    // Restarting an emptied buffer keeps bytes already sent from piling up in front of new ones.
    if (m_outgoingPos == m_outgoing.size()) {
        m_outgoing.clear();
        m_outgoingPos = 0;
    }
    m_outgoing.append(utf8Text);
    m_outgoing.append('\n');
    if (m_ready)
        flushWrites();
}

void NDJSONConnection::flushWrites()
{
    while (!m_finished && m_outgoingPos < m_outgoing.size()) {
        // With MSG_NOSIGNAL a peer that has gone away gives EPIPE here instead of a SIGPIPE, which
        // would by default end the process.
        const ssize_t n = ::send(m_fd, m_outgoing.constData() + m_outgoingPos,
                                 size_t(m_outgoing.size() - m_outgoingPos), MSG_NOSIGNAL);
        if (n > 0) {
            // A send may take only a part: of 10 queued bytes with 6 taken, the position becomes 6
            // and the next round offers the other 4.
            m_outgoingPos += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!m_writeNotifier) {
                std::weak_ptr<NDJSONConnection> weak = weak_from_this();
                m_writeNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Write);
                QObject::connect(m_writeNotifier, &QSocketNotifier::activated, m_writeNotifier, [weak] {
                    if (auto self = weak.lock())
                        self->onWritable();
                });
            }
            // The kernel's buffer is full. The unsent rest stays queued, and onWritable()
            // continues from the same position.
            m_writeNotifier->setEnabled(true);
            return;
        }
        finish(std::make_exception_ptr(ControlSocketError(n < 0 ? errno : EPIPE, QStringLiteral("send"))));
        return;
    }
    if (m_outgoingPos == m_outgoing.size()) {
        m_outgoing.clear();
        m_outgoingPos = 0;
        // An idle socket is nearly always writable, so a notifier left enabled would wake the
        // thread again and again.
        if (m_writeNotifier && !m_dialing)
            m_writeNotifier->setEnabled(false);
    }
}

// Reads up to 16 chunks of 65536 bytes, 1 MiB in all, per wake-up. What remains raises a new
// event, since the notifier stays enabled and ioReady() arms the watch again.
void NDJSONConnection::onReadable()
{
    auto keepAlive = shared_from_this();
    char buffer[kReadChunkBytes];
    // A bounded number of reads per wake-up keeps other work on the queue moving.
    for (int round = 0; round < 16 && !m_finished; ++round) {
        const ssize_t n = ::read(m_fd, buffer, sizeof(buffer));
        if (n > 0) {
            // False means finished or handed off. Another read here would then use a closed
            // descriptor or take bytes from the other reader.
            if (!take(QByteArrayView(buffer, n)))
                return;
            continue;
        }
        if (n == 0) {
            // An orderly end by the peer closes without an error; an unfinished last line is not
            // delivered.
            finish();
            return;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return;
        finish(std::make_exception_ptr(ControlSocketError(errno, QStringLiteral("read"))));
        return;
    }
}

bool NDJSONConnection::take(QByteArrayView bytes)
{
    const QList<QByteArray> lines = m_accumulator.push(bytes);
    // Checked before any delivery, so lines completed by the same bytes are not passed on once the
    // cap is broken.
    if (m_accumulator.overflowed()) {
        finish(std::make_exception_ptr(ControlPlaneError::protocolError(
            QStringLiteral("reply line longer than %1 bytes").arg(m_accumulator.maxLineBytes()))));
        return false;
    }
    for (const QByteArray &line : lines) {
        if (m_finished || !m_onLine)
            return false;
        LineHandler onLine = m_onLine;  // a handler may finish the connection
        onLine(line);
    }
    // Considered only after all complete lines are delivered, so the lines keep their order and
    // what is pending belongs to one unfinished line.
    return !m_finished && !handOffLongLine();
}

bool NDJSONConnection::handOffLongLine()
{
    // The limit itself is still allowed: with 1000 bytes set, 1000 pending stay here and 1001 are
    // handed off.
    if (m_finished || !m_handOff || m_accumulator.pendingBytes() <= m_handOffBytes)
        return false;
    // The duplicate refers to the same stream, so a byte read through either descriptor is gone
    // for the other; this is why reading stops here first.
    const int socket = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (socket < 0)
        return false;
    // This connection reads no more until the reader elsewhere gives the
    // reading back; its socket stays open until it finishes.
    stopReading();
    // Set before the call, so that a resumeReading() made from inside the handler is accepted.
    m_readingAway = true;
    LongLineHandOff handOff = m_handOff;
    handOff(m_accumulator.takePending(), socket, m_accumulator.maxLineBytes());
    return true;
}

// Must be called on the connection's thread, as it does not switch threads itself. Calls without a
// hand-off under way are ignored.
void NDJSONConnection::resumeReading(QByteArray rest)
{
    if (m_finished || !m_readingAway)
        return;
    m_readingAway = false;
    auto keepAlive = shared_from_this();
    // The returned bytes precede anything still in the socket, so they are processed before
    // reading starts again. They may finish the connection or cause another hand-off, and then the
    // wait must not be renewed.
    if (!take(QByteArrayView(rest)))
        return;
    if (m_readNotifier)
        m_readNotifier->setEnabled(true);
    else
        watchReadable();
}

// The flag is set first, which turns nested calls from handlers into no-ops. Clearing the handlers
// frees whatever they captured, including a shared pointer back to this connection, which would
// otherwise keep it alive.
void NDJSONConnection::finish(std::exception_ptr error)
{
    if (m_finished)
        return;
    m_finished = true;
    auto keepAlive = weak_from_this().lock();
    releaseResources();
    m_onReady = nullptr;
    m_onLine = nullptr;
    m_handOff = nullptr;
    // Moved out before the call and run last, when the socket is already closed and the other
    // handlers are gone.
    CloseHandler onClose = std::move(m_onClose);
    m_onClose = nullptr;
    if (onClose)
        onClose(error);
}

// On the queue's thread the close handler runs before this returns; from another thread it runs
// later. Once the queue object is destroyed the call does nothing, and the destructor releases the
// resources.
void NDJSONConnection::close(std::exception_ptr error)
{
    if (m_queue && QThread::currentThread() == m_queue->thread()) {
        finish(error);
        return;
    }
    std::weak_ptr<NDJSONConnection> weak = weak_from_this();
    if (m_queue)
        QMetaObject::invokeMethod(
            m_queue.data(),
            [weak, error] {
                if (auto self = weak.lock())
                    self->finish(error);
            },
            Qt::QueuedConnection);
}
