/*
 * Counts its users so that one timer runs only while somebody needs it.
 */
#include "StepClock.h"

StepClock::StepClock(QObject *parent) : QObject(parent)
{
    m_clock.start();
    m_timer.setInterval(intervalMs);
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &StepClock::tick);
}

void StepClock::acquire()
{
    if (++m_users == 1) {
        m_timer.start();
        Q_EMIT runningChanged();
    }
}

void StepClock::release()
{
    if (m_users == 0)
        return;
    if (--m_users == 0) {
        m_timer.stop();
        Q_EMIT runningChanged();
    }
}

void StepClock::tick()
{
    ++m_step;
    // Read from the elapsed clock, which runs on while the timer is stopped; m_step stands still
    // then.
    m_seconds = double(m_clock.elapsed()) / 1000.0;
    Q_EMIT ticked();
}
