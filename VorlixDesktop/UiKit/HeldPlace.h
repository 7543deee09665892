#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <chrono>

// Whether a press on a control in a list was meant for it. A list that changes
// after a click moves its rows: a row above goes and the next slides up, or
// the page's scroller pulls its content back when the last row goes, and the
// second press of a double click lands on whatever slid under the pointer. A
// press that comes within the platform's double-click interval of the row
// appearing, showing or moving on screen (the row itself, or anything it sits
// in, the scroller's content included) was aimed at what stood there before,
// and is not taken. The control reports its presses (`pressStarted()` from
// its pressed signal) and asks `takePress()` when it is clicked; a click
// without a mouse button's press (the keyboard, or an assistive technology's
// press action) is always taken.
//     HeldPlace { id: place; item: row }
//     onPressed: place.pressStarted()
//     onClicked: if (place.takePress()) row.removeRequested()
class HeldPlace : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *item READ item WRITE setItem NOTIFY itemChanged REQUIRED)

public:
    explicit HeldPlace(QObject *parent = nullptr);

    QQuickItem *item() const { return m_item; }
    void setItem(QQuickItem *item);

    Q_INVOKABLE void pressStarted();
    Q_INVOKABLE bool takePress();

Q_SIGNALS:
    void itemChanged();

private:
    using Clock = std::chrono::steady_clock;
    // Watches the item and every item it sits in for a move, and for a new
    // place in the tree (which is watched afresh).
    void watch();
    void moved();

    QPointer<QQuickItem> m_item;
    QList<QMetaObject::Connection> m_watching;
    Clock::time_point m_movedAt = Clock::now();
    Clock::time_point m_pressedAt;
    bool m_pointerPress = false;
};
