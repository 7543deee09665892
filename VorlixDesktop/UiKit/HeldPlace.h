#pragma once

#include "PointerPressLog.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <optional>

// Whether a press on a control in a list was meant for it. A list moves its
// rows under a pointer that stands still: a refresh brings a new row in above
// or takes one away, or the page's scroller pulls its content back when the
// last row goes. A press the user made before a row came to the place, or
// within the platform's double-click interval after it, while the pointer
// stood there, was aimed at what stood there before, and is not taken: the
// row itself or anything it sits in moving counts, and so does the row
// appearing. And after a control here acted on a press, no other control
// here takes a press at that place until the pointer has moved off it or
// about a second has passed, so the second press of a double click, even a
// slow one, does not act on the row that slid up. Both are judged by the
// presses' own timestamps: a late GUI thread that hands presses over long
// after they were made still sees when they were made. The control reports
// its presses (`pressStarted()` from its pressed signal) and asks
// `takePress()` when it is clicked; a click without a mouse button's press
// (the keyboard, or an assistive technology's press action) is always taken.
//     HeldPlace { id: place; item: row }
//     onPressed: place.pressStarted()
//     onClicked: if (place.takePress()) row.removeRequested()
class HeldPlace : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The row (or control) the guard stands for.
    Q_PROPERTY(QQuickItem *item READ item WRITE setItem NOTIFY itemChanged REQUIRED)

public:
    // How long a place stays taken after a press acted there, in ms.
    static constexpr quint64 hold = 1000;

    explicit HeldPlace(QObject *parent = nullptr);

    QQuickItem *item() const { return m_item; }
    void setItem(QQuickItem *item);

    Q_INVOKABLE void pressStarted();
    Q_INVOKABLE bool takePress();

Q_SIGNALS:
    void itemChanged();

private:
    // Watches the item and every item it sits in for a move, and for a new
    // place in the tree (which is watched afresh).
    void watch();
    void moved();

    QPointer<QQuickItem> m_item;
    QList<QMetaObject::Connection> m_watching;
    // When the item last appeared or moved on screen, in the log's clock.
    qint64 m_movedAt = PointerPressLog::now();
    // The pointer press under way, when the press came from a mouse button,
    // and when the item had last moved as it was handed over.
    std::optional<PointerPressLog::Press> m_press;
    qint64 m_movedBeforePress = 0;
};
