/*
 * Polls a socket in short steps and feeds what arrives to a line accumulator until at least one
 * whole line comes out. The constructor pushes the bytes received earlier, so a line split by the
 * handover is joined with the rest read here. One accumulator serves all calls of next(), which
 * keeps a partial line from one call to the next.
 */
#include "AwayLineReader.h"

#include "ControlPlaneError.h"
#include "ControlSocketError.h"
#include "NDJSONConnection.h"

#include <cerrno>
#include <vector>

#include <poll.h>
#include <unistd.h>

AwayLineReader::AwayLineReader(int socket, QByteArray pending, qsizetype maxLineBytes)
    : m_socket(socket), m_lines(maxLineBytes)
{
    // The result is dropped, so pending must hold no complete line.
    m_lines.push(QByteArrayView(pending));
}

AwayLineReader::~AwayLineReader()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

std::atomic_bool &AwayLineReader::applicationEnded()
{
    static std::atomic_bool ended{false};
    return ended;
}

AwayLineReader::Read AwayLineReader::next(const std::atomic_bool &stop, QDeadlineTimer until)
{
    Read read;
    std::vector<char> buffer(NDJSONConnection::kReadChunkBytes);
    while (read.lines.isEmpty() && !stop.load() && !until.hasExpired() && !applicationEnded().load()) {
        pollfd watch{m_socket, POLLIN, 0};
        // Nothing here wakes poll, so 50 ms bounds how late a stop, the deadline or the
        // application's end is noticed.
        const int ready = ::poll(&watch, 1, 50);
        if (ready < 0 && errno != EINTR) {
            read.error = std::make_exception_ptr(ControlSocketError(errno, QStringLiteral("read")));
            break;
        }
        if (ready <= 0)
            continue;
        const ssize_t n = ::read(m_socket, buffer.data(), buffer.size());
        if (n == 0) {
            read.closed = true;
            break;
        }
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            read.error = std::make_exception_ptr(ControlSocketError(errno, QStringLiteral("read")));
            break;
        }
        read.lines = m_lines.push(QByteArrayView(buffer.data(), n));
        // Lines completed by the same push are dropped, so an error never comes with lines.
        if (m_lines.overflowed()) {
            read.lines.clear();
            read.error = std::make_exception_ptr(ControlPlaneError::protocolError(
                QStringLiteral("reply line longer than %1 bytes").arg(m_lines.maxLineBytes())));
            break;
        }
    }
    return read;
}
