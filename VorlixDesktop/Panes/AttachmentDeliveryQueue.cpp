/*
 * Chains deliveries through shared turns, each waiting for the one before it and waking the one
 * after.
 */
#include "AttachmentDeliveryQueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

void AttachmentDeliveryQueue::Turn::finish()
{
    finished = true;
    if (const std::coroutine_handle<> waiting = std::exchange(next, nullptr))
        // Resumed from the event loop, so a long line never nests its deliveries.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
}

QCoro::Task<> AttachmentDeliveryQueue::run(Operation operation)
{
    QPointer<AttachmentDeliveryQueue> self(this);
    // The tail is read and replaced before any suspension, so call order fixes the line.
    const std::shared_ptr<Turn> previous = m_tail;
    const auto mine = std::make_shared<Turn>();
    m_tail = mine;
    ++m_pending;
    if (previous)
        co_await Turn::Wait{previous};
    if (self && operation) {
        try {
            co_await operation();
        } catch (...) {
        }
    }
    // Reached even after an exception or the queue's destruction; otherwise later deliveries would
    // stay suspended.
    mine->finish();
    if (self)
        --m_pending;
}
