#include "HeldPlace.h"

#include <QGuiApplication>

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
    Q_EMIT itemChanged();
}

void HeldPlace::pressStarted()
{
    // Space presses a control too; only a press of a mouse button is aimed.
    const std::optional<PointerPressLog::Press> &press = PointerPressLog::shared().lastPress();
    m_press.reset();
    if (QGuiApplication::mouseButtons() != Qt::NoButton && press)
        m_press = press;
}

bool HeldPlace::takePress()
{
    const std::optional<PointerPressLog::Press> press = std::exchange(m_press, std::nullopt);
    if (!press)
        return true;
    // The row stands for its guards: another guard of the same row is no other row.
    const QObject *owner = m_item ? static_cast<const QObject *>(m_item.data()) : this;
    PointerPressLog &log = PointerPressLog::shared();
    if (log.landsOnAnotherAnchor(*press, owner, hold))
        return false;
    log.anchor(*press, owner);
    return true;
}
