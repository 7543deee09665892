/*
 * Gives a tool panel window its cascaded position and brings it to the front.
 */
#include "ToolPanelPlacement.h"

#include "TerminalEmulatorPanelManager.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace ToolPanelPlacement {

void placeCascaded(QWindow &window, int openPanels)
{
    QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    // With no screen at all, a 1280 by 800 area at the origin stands in, so a position can still
    // be computed.
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    window.setPosition(TerminalEmulatorPanelManager::cascadedTopLeft(available, window.size(), openPanels));
}

void bringForward(QWindow &window)
{
    window.show();
    window.raise();
    window.requestActivate();
}

} // namespace ToolPanelPlacement
