/*
 * Keeps a count of open windows and the current policy behind one mutex, and calls the supplied
 * action each time the policy is set.
 */
#include "WindowActivationPolicy.h"


WindowActivationPolicy::WindowActivationPolicy(Apply apply) : m_apply(std::move(apply)) {}

void WindowActivationPolicy::windowOpened()
{
    {
        QMutexLocker locker(&m_lock);
        ++m_openCount;
    }
    apply(true);
}

void WindowActivationPolicy::windowClosed()
{
    int remaining = 0;
    {
        QMutexLocker locker(&m_lock);
        remaining = m_openCount - 1;
        // An unmatched close gives -1: the count stays 0 and the accessory policy is applied
        // again.
        m_openCount = remaining < 0 ? 0 : remaining;
    }
    if (remaining > 0)
        return;
    apply(false);
}

void WindowActivationPolicy::apply(bool regular)
{
    {
        QMutexLocker locker(&m_lock);
        m_policy = regular ? QStringLiteral("regular") : QStringLiteral("accessory");
    }
    // Called with the lock released: the mutex is not recursive, so an action that asked for
    // openCount() or currentPolicy() would otherwise deadlock.
    if (m_apply)
        m_apply(regular);
}

int WindowActivationPolicy::openCount() const
{
    QMutexLocker locker(&m_lock);
    return m_openCount;
}

QString WindowActivationPolicy::currentPolicy() const
{
    QMutexLocker locker(&m_lock);
    return m_policy;
}
