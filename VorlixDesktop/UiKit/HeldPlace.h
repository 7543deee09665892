#pragma once

#include "PointerPressLog.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <optional>

// Whether a press on a control in a list was meant for it. A press that acts
// (approves, removes, moves a row) changes the list under the pointer: the
// next row slides up, or the page's scroller pulls its content back when the
// last row goes, and the second press of a double click, even a slow one,
// lands on whatever slid there. So after a control here acted on a press, no
// other control here takes a press at that place until the pointer has
// moved off it or about a second has passed, judged by the presses' own
// timestamps: a late GUI thread that hands both presses over at once still
// sees them come a moment apart. The control reports its presses
// (`pressStarted()` from its pressed signal) and asks `takePress()` when it
// is clicked; a click without a mouse button's press (the keyboard, or an
// assistive technology's press action) is always taken.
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
    QPointer<QQuickItem> m_item;
    // The pointer press under way, when the press came from a mouse button.
    std::optional<PointerPressLog::Press> m_press;
};
