#include "HeldPlace.h"

#include <QGuiApplication>
#include <QStyleHints>

HeldPlace::HeldPlace(QObject *parent) : QObject(parent) {}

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
    m_watching << connect(m_item, &QQuickItem::visibleChanged, this, &HeldPlace::moved);
    for (QQuickItem *each = m_item; each; each = each->parentItem()) {
        m_watching << connect(each, &QQuickItem::xChanged, this, &HeldPlace::moved);
        m_watching << connect(each, &QQuickItem::yChanged, this, &HeldPlace::moved);
        m_watching << connect(each, &QQuickItem::parentChanged, this, &HeldPlace::watch);
    }
}

void HeldPlace::moved()
{
    m_movedAt = Clock::now();
}

void HeldPlace::pressStarted()
{
    // Space presses a control too; only a press of a mouse button is aimed.
    m_pressedAt = Clock::now();
    m_pointerPress = QGuiApplication::mouseButtons() != Qt::NoButton;
}

bool HeldPlace::takePress()
{
    const std::chrono::milliseconds interval(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    const bool meant = !m_pointerPress || m_pressedAt - m_movedAt >= interval;
    m_pointerPress = false;
    return meant;
}
