#include "RelayPeerThread.h"

RelayPeerThread::RelayPeerThread() : m_peer(std::make_unique<RelayPeer>()) {}

RelayPeerThread::~RelayPeerThread()
{
    if (m_thread.isRunning())
        QMetaObject::invokeMethod(m_peer.get(), [this] { m_peer.reset(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

bool RelayPeerThread::start()
{
    m_peer->moveToThread(&m_thread);
    m_thread.start();
    bool started = false;
    QMetaObject::invokeMethod(
        m_peer.get(), [&] { started = m_peer->start(); }, Qt::BlockingQueuedConnection);
    m_url = m_peer->baseUrl();
    return started;
}
