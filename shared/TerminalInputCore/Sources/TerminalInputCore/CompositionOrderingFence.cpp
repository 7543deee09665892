/*
 * Holds key bytes while a composition is open and sends them in order from resolve, reached by a
 * direct call or by a timer. begin opens the composition and arms the bound;
 * compositionEndObserved arms the grace. An epoch counter and a weakly held alive flag let a late
 * timer callback find out that it no longer applies.
 */
#include "CompositionOrderingFence.h"

#include <QPointer>
#include <QTimer>

namespace {

std::function<void()> singleShotOnThisThread(int delayMs, std::function<void()> action)
{
    auto *timer = new QTimer;
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action = std::move(action)] {
        timer->deleteLater();
        action();
    });
    timer->start(delayMs);
    QPointer<QTimer> guard(timer);
    return [guard] {
        // The timer may have fired and been deleted already; the guard is null then and cancelling
        // does nothing.
        if (guard) {
            guard->stop();
            guard->deleteLater();
        }
    };
}

} // namespace

CompositionOrderingFence::CompositionOrderingFence(Send send, WillSend willSend, ScheduleAfter scheduleAfter)
    : m_send(std::move(send)), m_willSend(std::move(willSend)),
      m_scheduleAfter(scheduleAfter ? std::move(scheduleAfter) : ScheduleAfter(singleShotOnThisThread))
{
}

CompositionOrderingFence::~CompositionOrderingFence()
{
    *m_alive = false;
    cancelTimers();
}

void CompositionOrderingFence::arm(std::function<void()> &cancel, int delayMs)
{
    if (cancel)
        cancel();
    std::weak_ptr<bool> alive = m_alive;
    const quint64 epoch = m_epoch;
    cancel = m_scheduleAfter(delayMs, [this, alive, epoch] {
        const auto living = alive.lock();
        // A scheduler may still run a cancelled action. The flag is tested before any member is
        // read, since the fence may be destroyed; the epoch then rules out an older composition.
        if (!living || !*living || epoch != m_epoch || !m_inFlight)
            return;
        resolve();
    });
}

void CompositionOrderingFence::cancelTimers()
{
    for (auto *cancel : {&m_cancelBound, &m_cancelGrace}) {
        if (*cancel)
            (*cancel)();
        *cancel = nullptr;
    }
}

void CompositionOrderingFence::begin()
{
    ++m_epoch;
    cancelTimers();
    m_inFlight = true;
    arm(m_cancelBound, boundMs);
}

void CompositionOrderingFence::hold(const QByteArray &bytes, const Token &trace)
{
    if (m_inFlight) {
        m_held.append(Entry{bytes, trace});
        return;
    }
    sendNow(bytes, trace);
}

void CompositionOrderingFence::compositionEndObserved()
{
    arm(m_cancelGrace, graceMs);
}

void CompositionOrderingFence::sendNow(const QByteArray &bytes, const Token &trace)
{
    if (m_willSend)
        m_willSend(bytes, trace);
    if (m_send)
        m_send(bytes);
}

void CompositionOrderingFence::resolve()
{
    ++m_epoch;
    m_inFlight = false;
    cancelTimers();
    // The list is emptied and the fence opened before sending, so a callback that calls hold or
    // begin works on fresh state.
    const QList<Entry> held = std::exchange(m_held, {});
    for (const Entry &entry : held)
        sendNow(entry.data, entry.trace);
}

void CompositionOrderingFence::discardOnTeardown()
{
    ++m_epoch;
    m_inFlight = false;
    cancelTimers();
    m_held.clear();
}
