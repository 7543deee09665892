#include "PointerPressLog.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>

#include <cmath>

PointerPressLog::PointerPressLog(QObject *parent) : QObject(parent) {}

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
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove)
        return false;
    auto *window = qobject_cast<QWindow *>(watched);
    if (!window)
        return false;
    const auto *mouse = static_cast<const QMouseEvent *>(event);
    if (type == QEvent::MouseButtonPress) {
        m_last = Press{window, mouse->position(), mouse->timestamp(), ++m_presses};
    } else if (m_anchor && !m_anchor->left && !samePlace(m_anchor->press, window, mouse->position())) {
        m_anchor->left = true;
    }
    return false;
}

bool PointerPressLog::samePlace(const Press &a, QWindow *window, const QPointF &position) const
{
    const QPointF apart = position - a.position;
    const double slop = QGuiApplication::styleHints()->startDragDistance();
    return a.window == window && std::hypot(apart.x(), apart.y()) <= slop;
}

void PointerPressLog::anchor(const Press &press, const QObject *owner)
{
    m_anchor = Anchor{press, owner, false};
}

bool PointerPressLog::landsOnAnotherAnchor(const Press &press, const QObject *owner, quint64 hold) const
{
    if (!m_anchor || m_anchor->left || m_anchor->owner == owner || !press.window)
        return false;
    if (!samePlace(m_anchor->press, press.window, press.position))
        return false;
    // Compared as a signed span: a clock that went back is no moment after.
    const qint64 after = qint64(press.timestamp - m_anchor->press.timestamp);
    return after >= 0 && quint64(after) < hold;
}
