#pragma once

#include <QIcon>
#include <QList>

// The app's icon (the window's and the tray item's): drawn at each size a
// desktop or tray asks for and shipped as images of those sizes, so it shows
// without an SVG image plugin.
namespace AppIcon {

// The sizes shipped, in pixels, smallest first.
QList<int> sizes();

// Every shipped size in one icon.
QIcon icon();

} // namespace AppIcon
