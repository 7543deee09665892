/*
 * Centres the popup on the tray icon and clamps it to the screen less a margin.
 */
#include "StatusPanelPlacement.h"

#include <algorithm>

QPoint StatusPanelPlacement::topLeft(const QRect &trayIcon, const QRect &screenArea, const QSize &panel)
{
    const int minX = screenArea.left() + margin;
    // QRect::right() is left + width - 1, hence the + 1: a 1920 wide area at 0 and a 400 wide
    // panel give 1514. The max keeps the range valid for std::clamp when the panel is wider than
    // the screen.
    const int maxX = std::max(minX, screenArea.right() + 1 - margin - panel.width());
    const int minY = screenArea.top() + margin;
    const int maxY = std::max(minY, screenArea.bottom() + 1 - margin - panel.height());
    if (!trayIcon.isValid() || trayIcon.isEmpty() || !screenArea.intersects(trayIcon.adjusted(-1, -1, 1, 1)))
        return {maxX, minY};
    const int x = std::clamp(trayIcon.center().x() - panel.width() / 2, minX, maxX);
    // A tray at the bottom of the screen opens the panel upwards.
    const bool bottomTray = trayIcon.center().y() > screenArea.center().y();
    const int y = bottomTray ? trayIcon.top() - margin - panel.height() : trayIcon.bottom() + 1 + margin;
    return {x, std::clamp(y, minY, maxY)};
}
