/*
 * Carries a raise request between two processes over a local stream socket. The listening side
 * leaves connections to LocalLineServer, accepts one exact line and turns it into raiseRequested.
 * The asking side is a static call that connects, sends that line and polls for the answer until a
 * deadline.
 */
#include "InstanceRaiseHandoff.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
constexpr char request[] = "raise\n";
constexpr char answer[] = "ok\n";
constexpr qsizetype maxRequestBytes = 64;

int remainingMs(std::chrono::steady_clock::time_point deadline)
{
    // Clamped at zero because poll() takes a negative timeout as "wait forever".
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}
} // namespace

// The server hands over the line without its newline, so it is put back before comparing with the
// request.
InstanceRaiseHandoff::InstanceRaiseHandoff(QString serverPath, QObject *parent)
    : QObject(parent)
    , m_server(std::move(serverPath), maxRequestBytes,
               [](const QByteArray &line) { return line + '\n' == QByteArray(request); })
{
    connect(&m_server, &LocalLineServer::lineReceived, this, &InstanceRaiseHandoff::raiseRequested);
}

InstanceRaiseHandoff::~InstanceRaiseHandoff() = default;

QString InstanceRaiseHandoff::serverPath(const QString &home)
{
    // Cleaning the path gives "/home/a/" and "/home/a" the same socket.
    return LocalLineServer::socketPath(QStringLiteral("raise-"), QDir::cleanPath(home));
}

bool InstanceRaiseHandoff::listen() { return m_server.listen(); }

InstanceRaiseHandoff::Answer InstanceRaiseHandoff::requestRaise(const QString &serverPath, int answerWithinMs)
{
    const QByteArray path = QFile::encodeName(serverPath);
    sockaddr_un address{};
    // The >= leaves room for the terminating zero, which the zeroed address already holds.
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
        return Answer::Unreachable;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Answer::Unreachable;
    // The size less one leaves out the string's zero, so 6 bytes go out. MSG_NOSIGNAL turns a
    // closed peer into an error instead of SIGPIPE.
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::send(fd, request, sizeof request - 1, MSG_NOSIGNAL) != ssize_t(sizeof request - 1)) {
        ::close(fd);
        return Answer::Unreachable;
    }
    // One deadline covers the whole reply, so an answer arriving in pieces cannot stretch the
    // wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(answerWithinMs);
    QByteArray reply;
    while (!reply.contains('\n') && reply.size() < maxRequestBytes) {
        pollfd watch{fd, POLLIN, 0};
        const int ready = ::poll(&watch, 1, remainingMs(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char chunk[16];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        reply.append(chunk, n);
    }
    ::close(fd);
    // Only exactly "ok\n" counts; a timeout, an early close or other bytes end as Silent.
    return reply == answer ? Answer::Raised : Answer::Silent;
}
