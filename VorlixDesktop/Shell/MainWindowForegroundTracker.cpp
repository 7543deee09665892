/*
 * Follows the main window through an application-wide event filter and turns its state into two
 * published flags. Focus, exposure, visibility and state events lead to handle, which picks out
 * the main window by object name, and then to recompute; a close event sets both flags to false
 * directly.
 */
#include "MainWindowForegroundTracker.h"

#include <Foundation/QmlStores.h>

#include "MainWindowController.h"

#include <QEvent>
#include <QGuiApplication>


MainWindowForegroundTracker *MainWindowForegroundTracker::create(QQmlEngine *engine, QJSEngine *)
{
    return QmlStores::take<MainWindowForegroundTracker>(engine);
}

MainWindowForegroundTracker::MainWindowForegroundTracker(QObject *parent) : QObject(parent)
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    const QString name = QString::fromLatin1(MainWindowController::windowObjectName);
    // A main window built before this tracker is picked up here, without waiting for its next
    // event.
    for (QWindow *window : QGuiApplication::allWindows()) {
        if (window->objectName() == name) {
            m_tracked = window;
            recompute();
            break;
        }
    }
}

void MainWindowForegroundTracker::track(QWindow *window)
{
    handle(window, false);
}

bool MainWindowForegroundTracker::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::Expose:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
    case QEvent::Close:
        // The filter sees events of all kinds of objects, so the type is checked before the cast.
        if (watched->isWindowType())
            handle(static_cast<QWindow *>(watched), event->type() == QEvent::Close);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void MainWindowForegroundTracker::handle(QWindow *window, bool closing)
{
    if (!window || window->objectName() != QLatin1String(MainWindowController::windowObjectName))
        return;
    m_tracked = window;
    // The close event arrives while the window is still visible, so reading its state now would
    // give the wrong answer.
    if (closing) {
        setKeyAndVisible(false);
        setNotConfirmedHidden(false);
        return;
    }
    recompute();
}

void MainWindowForegroundTracker::recompute()
{
    if (!m_tracked) {
        setKeyAndVisible(false);
        return;
    }
    const bool minimised = m_tracked->windowStates().testFlag(Qt::WindowMinimized);
    // A minimised window can still count as visible in Qt, hence the separate test.
    const bool visible = !minimised && m_tracked->isVisible() && m_tracked->isExposed();
    const bool key = QGuiApplication::focusWindow() == m_tracked.data();
    setKeyAndVisible(key && visible);
    // Focus plays no part here: a window in view behind another application's gives false for the
    // first flag and true for this one.
    setNotConfirmedHidden(visible && QGuiApplication::applicationState() != Qt::ApplicationHidden);
}

void MainWindowForegroundTracker::setKeyAndVisible(bool value)
{
    if (value == m_isKeyAndVisible)
        return;
    m_isKeyAndVisible = value;
    Q_EMIT isKeyAndVisibleChanged();
}

void MainWindowForegroundTracker::setNotConfirmedHidden(bool value)
{
    if (value == m_isNotConfirmedHidden)
        return;
    m_isNotConfirmedHidden = value;
    Q_EMIT isNotConfirmedHiddenChanged();
}
