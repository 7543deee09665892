/*
 * Sets up the panel's window and reports changes to its subtitle, its view and its closing.
 */
#include "EmulatorPanelWindow.h"

#include "ScrollingEmulatorView.h"

EmulatorPanelWindow::EmulatorPanelWindow(QWindow *parent)
    : QQuickWindow(parent)
{
    setFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

void EmulatorPanelWindow::setSubtitle(const QString &subtitle)
{
    if (subtitle == m_subtitle)
        return;
    m_subtitle = subtitle;
    Q_EMIT subtitleChanged();
}

void EmulatorPanelWindow::setTerminalView(ScrollingEmulatorView *view)
{
    if (view == m_terminalView)
        return;
    // Only the pointer is replaced; the previous view is not deleted here.
    m_terminalView = view;
    Q_EMIT terminalViewChanged();
}

bool EmulatorPanelWindow::event(QEvent *event)
{
    // Listeners hear of the close before the base class handles it.
    if (event->type() == QEvent::Close)
        Q_EMIT closeRequested();
    return QQuickWindow::event(event);
}
