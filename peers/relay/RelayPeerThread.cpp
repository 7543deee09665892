#include "RelayPeerThread.h"

#include <WireCore/ThreadHandOff.h>

RelayPeerThread::RelayPeerThread() : m_peer(std::make_unique<RelayPeer>()) {}

RelayPeerThread::~RelayPeerThread()
{
    if (m_thread.isRunning()) {
        // The peer goes on its thread, after what this thread last did with it.
        RelayPeer *peer = m_peer.get();
        ThreadHandOff::runAndWait(peer, [this] { m_peer.reset(); });
    }
    m_thread.quit();
    m_thread.wait();
}

bool RelayPeerThread::start()
{
    m_peer->moveToThread(&m_thread);
    m_thread.start();
    // The peer and its routes, set up on this thread, are used on the peer's
    // from here on; what it did there is read here after the blocking call.
    bool started = false;
    ThreadHandOff::runAndWait(m_peer.get(), [&] { started = m_peer->start(); });
    m_url = m_peer->baseUrl();
    return started;
}
