#pragma once

#include "RelayPeer.h"

#include <QThread>
#include <QUrl>

#include <memory>

// A relay peer serving on a thread of its own, for measurements of the
// client's thread: whatever the peer does to send a large reply never
// counts as the client's work. Routes are set on peer() before start().
class RelayPeerThread {
public:
    RelayPeerThread();
    ~RelayPeerThread();
    RelayPeerThread(const RelayPeerThread &) = delete;
    RelayPeerThread &operator=(const RelayPeerThread &) = delete;

    RelayPeer &peer() { return *m_peer; }
    // Moves the peer to its thread and starts it there; false when it cannot listen.
    bool start();
    QUrl baseUrl() const { return m_url; }

private:
    QThread m_thread;
    std::unique_ptr<RelayPeer> m_peer;
    QUrl m_url;
};
