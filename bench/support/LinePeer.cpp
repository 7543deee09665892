/*
 * Listens on a Unix socket and answers its clients in turn on one thread. serve accepts a
 * connection, hands what readLine got to m_answer and writes the reply, so the callback runs on
 * that thread and not on the constructor's caller.
 */
#include "LinePeer.h"

#include <cstdio>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

LinePeer::LinePeer(const std::string &socketPath, Answer answer) : m_answer(std::move(answer))
{
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
    ::unlink(address.sun_path);
    // bind refuses a path that already exists, hence the unlink just before.
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0
        || ::listen(m_listener, 64) != 0)
        std::perror("bench peer");
    m_thread = std::thread([this] { serve(); });
}

LinePeer::~LinePeer()
{
    // Set before the shutdown makes accept fail, so that serve finds it on its next turn and
    // leaves the loop.
    m_stop = true;
    ::shutdown(m_listener, SHUT_RDWR);
    ::close(m_listener);
    m_thread.join();
}

std::string LinePeer::readLine(int fd)
{
    char buffer[4096];
    std::string line;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n <= 0)
            break;
        line.append(buffer, size_t(n));
        if (line.find('\n') != std::string::npos)
            break;
    }
    return line;
}

void LinePeer::serve()
{
    char buffer[4096];
    while (!m_stop) {
        const int fd = ::accept(m_listener, nullptr, nullptr);
        if (fd < 0)
            continue;
        const std::string reply = m_answer(readLine(fd));
        // write may take only part of the reply, so the rest is sent from where it stopped.
        for (size_t sent = 0; sent < reply.size();) {
            const ssize_t n = ::write(fd, reply.data() + sent, reply.size() - sent);
            if (n <= 0)
                break;
            sent += size_t(n);
        }
        while (::read(fd, buffer, sizeof(buffer)) > 0) {
        }
        ::close(fd);
    }
}
