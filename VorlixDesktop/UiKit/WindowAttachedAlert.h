#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QJSEngine;
class QQmlEngine;
#include <QQuickWindow>
#include <QWindow>

// Chooses the window an alert attaches to: the focused window, then the main
// window, then the others in order; the first that is visible, not minimised,
// not a panel, able to be a main window and without an alert already shown.
// No such window means the alert runs application-modally.
class WindowAttachedAlert : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    struct Candidate {
        QObject *window = nullptr;
        bool visible = false;
        bool minimized = false;
        bool panel = false;
        bool canBecomeMain = true;
        bool hasSheet = false;
    };

    static QObject *hostWindow(const std::optional<Candidate> &key, const std::optional<Candidate> &main,
                               const QList<Candidate> &windows);
    static Candidate describe(QWindow *window);

    // The dynamic property that marks a window showing an attached alert.

    static WindowAttachedAlert *create(QQmlEngine *, QJSEngine *) { return new WindowAttachedAlert; }

    // The host among the application's windows, or null.
    Q_INVOKABLE QQuickWindow *hostWindow() const;
    Q_INVOKABLE void markSheet(QWindow *window, bool shown) const;
};
