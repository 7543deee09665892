#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

// Where the machine menu opens under the control that owns it: its right edge
// on the control's right edge, its top on the control's bottom, and the whole
// rectangle kept inside the window's content (narrowed or shortened to it when
// larger). Coordinates are the content's; `flipped` is true when y grows
// downwards, as it does in Qt Quick.
namespace AnchoredMenuPlacement {

QRectF requestedRect(const QRectF &anchor, const QRectF &content, const QSizeF &menu, bool flipped);

// The debug line written for one placement.
QString logLine(const QRectF &requested, const QRectF &content, bool flipped);

// The top-left point the menu pops up at.
QPointF popupPoint(const QRectF &requested, bool flipped);

} // namespace AnchoredMenuPlacement
