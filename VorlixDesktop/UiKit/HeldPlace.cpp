#include "HeldPlace.h"

#include <QGuiApplication>
#include <QStyleHints>

#include <utility>

HeldPlace::HeldPlace(QObject *parent) : QObject(parent)
{
    // Watching from the start: the first press already counts.
    PointerPressLog::shared();
}

void HeldPlace::setItem(QQuickItem *item)
{
    if (item == m_item)
        return;
    m_item = item;
    watch();
    Q_EMIT itemChanged();
}

void HeldPlace::watch()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_watching))
        disconnect(connection);
    m_watching.clear();
    moved();
    if (!m_item)
        return;
    // An item's visibility follows the items it sits in.
    m_watching << connect(m_item, &QQuickItem::visibleChanged, this, &HeldPlace::moved);
    for (QQuickItem *each = m_item; each; each = each->parentItem()) {
        m_watching << connect(each, &QQuickItem::xChanged, this, &HeldPlace::moved);
        m_watching << connect(each, &QQuickItem::yChanged, this, &HeldPlace::moved);
        m_watching << connect(each, &QQuickItem::parentChanged, this, &HeldPlace::watch);
    }
}

void HeldPlace::moved()
{
    m_movedAt = PointerPressLog::now();
}

void HeldPlace::pressStarted()
{
    // Space presses a control too; only a press of a mouse button is aimed.
    const std::optional<PointerPressLog::Press> &press = PointerPressLog::shared().lastPress();
    m_press.reset();
    if (QGuiApplication::mouseButtons() != Qt::NoButton && press) {
        m_press = press;
        m_movedBeforePress = m_movedAt;
    }
}

bool HeldPlace::takePress()
{
    const std::optional<PointerPressLog::Press> press = std::exchange(m_press, std::nullopt);
    if (!press)
        return true;
    // The row came under a pointer that stood there, and the press came
    // before the user can have seen it there.
    const qint64 interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    if (press->arrivedBy < m_movedBeforePress && press->madeBy < m_movedBeforePress + interval)
        return false;
    // The row stands for its guards: another guard of the same row is no other row.
    const QObject *owner = m_item ? static_cast<const QObject *>(m_item.data()) : this;
    PointerPressLog &log = PointerPressLog::shared();
    if (log.landsOnAnotherAnchor(*press, owner, hold))
        return false;
    log.anchor(*press, owner);
    return true;
}
