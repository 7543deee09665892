#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the status panel popup opens: under (or over) the tray icon when its
// geometry is known, else at the top-right of the screen; always on screen.
namespace StatusPanelPlacement {

inline constexpr int margin = 6;

QPoint topLeft(const QRect &trayIcon, const QRect &screenArea, const QSize &panel);

} // namespace StatusPanelPlacement
