/*
 * Remembers the last pending answer per key and hands it out until its window has passed. record()
 * lengthens the streak with each pending answer and drops the entry on any other status; recent()
 * compares the entry's age with window(streak). The map is read and changed only under m_lock.
 */
#include "EnrollmentPendingBackoff.h"

#include <algorithm>

EnrollmentPendingBackoff &EnrollmentPendingBackoff::shared()
{
    static EnrollmentPendingBackoff instance;
    return instance;
}

double EnrollmentPendingBackoff::window(int streak)
{
    // The clamp keeps the shift in range for zero, negative or very large streaks. Streak 3 gives
    // 30 × 4 = 120 s; streak 6 gives 30 × 32 = 960, cut to 600.
    const int exponent = std::clamp(streak - 1, 0, 10);
    return std::min(30.0 * double(1 << exponent), 600.0);
}

std::optional<EnrollmentWireResult> EnrollmentPendingBackoff::recent(const QString &key, const QDateTime &now) const
{
    QMutexLocker lock(&m_lock);
    const auto it = m_entries.constFind(key);
    if (it == m_entries.constEnd())
        return std::nullopt;
    const double elapsed = double(it->at.msecsTo(now)) / 1000.0;
    if (elapsed < window(it->streak))
        return it->result;
    // The expired entry stays in the map, so the next pending answer goes on with its streak
    // instead of starting at 1.
    return std::nullopt;
}

void EnrollmentPendingBackoff::record(const QString &key, const EnrollmentWireResult &result, const QDateTime &now)
{
    QMutexLocker lock(&m_lock);
    if (result.approval.status != QLatin1String("pending")) {
        m_entries.remove(key);
        return;
    }
    const int previous = m_entries.contains(key) ? m_entries.value(key).streak : 0;
    m_entries.insert(key, Entry{result, now, previous + 1});
}

void EnrollmentPendingBackoff::reset()
{
    QMutexLocker lock(&m_lock);
    m_entries.clear();
}

std::optional<EnrollmentPendingBackoff::Entry> EnrollmentPendingBackoff::entry(const QString &key) const
{
    QMutexLocker lock(&m_lock);
    const auto it = m_entries.constFind(key);
    if (it == m_entries.constEnd())
        return std::nullopt;
    return *it;
}

bool EnrollmentPendingBackoff::isEmpty() const
{
    QMutexLocker lock(&m_lock);
    return m_entries.isEmpty();
}
