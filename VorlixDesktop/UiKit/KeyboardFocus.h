#pragma once

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// For QML: where the keyboard goes when a place opens or changes under it.
// A dialog, a panel or a sheet that opens takes it on its first field, or
// else on its first control in Tab's order; a group whose focused control
// went (a row replaced by another) hands it on to the first control the
// group shows now, rather than letting it fall to the window.
class KeyboardFocus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The first field under `root` that Tab reaches, or else the first
    // control; none when Tab reaches nothing there.
    Q_INVOKABLE QQuickItem *firstControl(QQuickItem *root) const;
    // Puts the keyboard on `root`'s first control; false when it has none.
    Q_INVOKABLE bool takeFirst(QQuickItem *root) const;
    // When the keyboard is on `scope` itself or on a control in it that is
    // no longer shown, moves it to the first control `scope` shows now;
    // false when it was elsewhere or nothing there takes it.
    Q_INVOKABLE bool handOn(QQuickItem *scope) const;

    static bool holds(const QQuickItem *root, const QQuickItem *item);
};
