#include "PointerPressLog.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

PointerPressLog::PointerPressLog(QObject *parent) : QObject(parent) {}

qint64 PointerPressLog::now()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

PointerPressLog &PointerPressLog::shared()
{
    // Owned by the application: it goes with it.
    static QPointer<PointerPressLog> log;
    if (!log) {
        log = new PointerPressLog(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(log);
    }
    return *log;
}

bool PointerPressLog::eventFilter(QObject *watched, QEvent *event)
{
    // The window's own copy of each event: the items it reaches get copies
    // of their own, which are not counted again.
    const QEvent::Type type = event->type();
    auto *window = qobject_cast<QWindow *>(watched);
    if (!window)
        return false;
    if (type == QEvent::Leave) {
        if (m_stay && m_stay->window == window)
            m_stay.reset();
        return false;
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
        return false;
    const auto *mouse = static_cast<const QMouseEvent *>(event);
    const qint64 handledAt = now();
    note(mouse->timestamp(), handledAt);
    const QPointF position = mouse->position();
    const double slop = QGuiApplication::styleHints()->startDragDistance();
    const auto near = [&](const QPointF &other) {
        const QPointF apart = position - other;
        return std::hypot(apart.x(), apart.y()) <= slop;
    };
    if (!m_stay || m_stay->window != window || !near(m_stay->position))
        m_stay = Stay{window, position, mouse->timestamp(), handledAt, ++m_stays};
    if (type == QEvent::MouseButtonPress) {
        m_last = Press{window,
                       position,
                       mouse->timestamp(),
                       ++m_presses,
                       m_stay->number,
                       latestMoment(mouse->timestamp(), handledAt, handledAt),
                       latestMoment(m_stay->timestamp, m_stay->handledAt, handledAt)};
    }
    return false;
}

void PointerPressLog::note(quint64 timestamp, qint64 handledAt)
{
    if (timestamp == 0 || timestamp > quint64(std::numeric_limits<qint64>::max()))
        return;
    const qint64 gap = handledAt - qint64(timestamp);
    while (!m_gaps.empty() && m_gaps.back().gap >= gap)
        m_gaps.pop_back();
    m_gaps.push_back({handledAt, gap});
}

qint64 PointerPressLog::latestMoment(quint64 timestamp, qint64 handledAt, qint64 judgedAt)
{
    while (!m_gaps.empty() && judgedAt - m_gaps.front().handledAt > recent)
        m_gaps.pop_front();
    // Without a stamp, or too long ago to relate the clocks, the moment it was handled.
    if (m_gaps.empty() || timestamp == 0 || timestamp > quint64(std::numeric_limits<qint64>::max())
        || judgedAt - handledAt > recent)
        return handledAt;
    const qint64 made = qint64(timestamp) + m_gaps.front().gap;
    // Stamps out of order (a clock that went back, a sender with a clock
    // of its own) claim a wait no recent event shows: they relate nothing.
    if (handledAt - made > recent)
        return handledAt;
    return std::min(made, handledAt);
}

void PointerPressLog::anchor(const Press &press, const QObject *owner)
{
    m_anchor = Anchor{press, owner};
}

bool PointerPressLog::landsOnAnotherAnchor(const Press &press, const QObject *owner, quint64 hold) const
{
    if (!m_anchor || m_anchor->owner == owner || !press.window || m_anchor->press.stay != press.stay)
        return false;
    // Compared as a signed span: a clock that went back is no moment after.
    const qint64 after = qint64(press.timestamp - m_anchor->press.timestamp);
    return after >= 0 && quint64(after) < hold;
}
