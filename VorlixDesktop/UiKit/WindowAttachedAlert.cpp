/*
 * Picks the window an alert should attach to and remembers which windows already show one. The
 * member hostWindow() takes a snapshot of the application's windows through describe() and hands
 * it to the static overload, which compares plain values. markSheet() edits the shared list that
 * describe() reads, so a window stays passed over from the call with shown true until the call
 * with shown false.
 */
#include "WindowAttachedAlert.h"

#include <QPointer>

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QWindow>

namespace {
// The windows that hold an alert sheet now (GUI thread only).
QList<QPointer<QWindow>> &windowsWithSheets()
{
    // A QPointer turns null when its window is destroyed, so an entry left behind does not dangle.
    static QList<QPointer<QWindow>> windows;
    return windows;
}
} // namespace

QObject *WindowAttachedAlert::hostWindow(const std::optional<Candidate> &key, const std::optional<Candidate> &main,
                                         const QList<Candidate> &windows)
{
    const auto qualifies = [](const Candidate &c) {
        return c.window && c.visible && !c.minimized && !c.panel && c.canBecomeMain && !c.hasSheet;
    };
    if (key && qualifies(*key))
        return key->window;
    if (main && qualifies(*main))
        return main->window;
    // The member overload's list repeats the focused and main windows; they were refused above and
    // are refused here again.
    for (const Candidate &c : windows) {
        if (qualifies(c))
            return c.window;
    }
    return nullptr;
}

WindowAttachedAlert::Candidate WindowAttachedAlert::describe(QWindow *window)
{
    Candidate c;
    c.window = window;
    // The null window makes the candidate fail the choice, although canBecomeMain defaults to
    // true.
    if (!window)
        return c;
    const Qt::WindowType type = window->type();
    c.visible = window->isVisible();
    c.minimized = window->windowStates().testFlag(Qt::WindowMinimized);
    // A frameless window counts as a panel even when its type is Qt::Window.
    c.panel = type == Qt::Tool || type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen
        || window->flags().testFlag(Qt::FramelessWindowHint);
    c.canBecomeMain = type == Qt::Window || type == Qt::Dialog;
    c.hasSheet = windowsWithSheets().contains(window);
    return c;
}

QQuickWindow *WindowAttachedAlert::hostWindow() const
{
    std::optional<Candidate> key;
    std::optional<Candidate> main;
    QList<Candidate> all;
    if (QWindow *focus = QGuiApplication::focusWindow())
        key = describe(focus);
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (!qobject_cast<QQuickWindow *>(window))
            continue;
        all << describe(window);
        if (!main && window->objectName() == QLatin1String("mainWindow"))
            main = describe(window);
    }
    auto *host = qobject_cast<QQuickWindow *>(hostWindow(key, main, all));
    // A parentless object handed to QML becomes the garbage collector's to
    // delete; the windows belong to the app, which deletes them itself.
    if (host)
        QQmlEngine::setObjectOwnership(host, QQmlEngine::CppOwnership);
    return host;
}

void WindowAttachedAlert::markSheet(QWindow *window, bool shown) const
{
    if (!window)
        return;
    QList<QPointer<QWindow>> &marked = windowsWithSheets();
    marked.removeAll(QPointer<QWindow>());
    // Marks are not counted: shown twice, then hidden once, leaves the window unmarked.
    if (!shown)
        marked.removeAll(QPointer<QWindow>(window));
    else if (!marked.contains(window))
        marked << window;
}
