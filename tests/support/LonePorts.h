#pragma once

// Test ports no other process can share. Port numbers are per address
// family and tests run side by side: a listener of another process on the
// same number in the other family can be the one a listing by port shows,
// and a fixed number may be in use on a user's machine.

#include <QHostAddress>
#include <QTcpServer>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

// A socket bound to a port in one family and never listening: while it is
// held, no other socket binds that number in that family.
class PortHold {
public:
    // `port` 0 takes any free one.
    static std::unique_ptr<PortHold> bind(int family, quint16 port)
    {
        const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return nullptr;
        auto hold = std::unique_ptr<PortHold>(new PortHold(fd));
        sockaddr_storage address{};
        socklen_t length = 0;
        if (family == AF_INET) {
            auto &four = reinterpret_cast<sockaddr_in &>(address);
            four.sin_family = AF_INET;
            four.sin_port = htons(port);
            four.sin_addr.s_addr = htonl(INADDR_ANY);
            length = sizeof four;
        } else {
            const int only = 1;
            ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
            auto &six = reinterpret_cast<sockaddr_in6 &>(address);
            six.sin6_family = AF_INET6;
            six.sin6_port = htons(port);
            six.sin6_addr = in6addr_any;
            length = sizeof six;
        }
        if (::bind(fd, reinterpret_cast<sockaddr *>(&address), length) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return nullptr;
        hold->m_port = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in &>(address).sin_port
                                               : reinterpret_cast<sockaddr_in6 &>(address).sin6_port);
        return hold;
    }
    // Without that family here, nothing can take a port in it.
    static bool familyAvailable(int family)
    {
        const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    }
    ~PortHold() { ::close(m_fd); }
    PortHold(const PortHold &) = delete;
    PortHold &operator=(const PortHold &) = delete;

    quint16 port() const { return m_port; }

private:
    explicit PortHold(int fd) : m_fd(fd) {}
    int m_fd;
    quint16 m_port = 0;
};

// A server on `address` whose port no listener of either family shares.
class LoneListener {
public:
    bool listen(const QHostAddress &address)
    {
        const int other = address.protocol() == QAbstractSocket::IPv4Protocol ? AF_INET6 : AF_INET;
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (!m_server.listen(address))
                return false;
            if (!PortHold::familyAvailable(other))
                return true;
            m_hold = PortHold::bind(other, m_server.serverPort());
            if (m_hold)
                return true;
            m_server.close();
        }
        return false;
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
    std::unique_ptr<PortHold> m_hold;
};

// A port nothing listens on, in either family, while it lives.
class QuietPort {
public:
    bool hold()
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            m_four = PortHold::bind(AF_INET, 0);
            if (!m_four)
                return false;
            if (!PortHold::familyAvailable(AF_INET6))
                return true;
            m_six = PortHold::bind(AF_INET6, m_four->port());
            if (m_six)
                return true;
        }
        return false;
    }
    quint16 port() const { return m_four ? m_four->port() : 0; }

private:
    std::unique_ptr<PortHold> m_four;
    std::unique_ptr<PortHold> m_six;
};
