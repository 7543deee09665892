/*
 * Picks a colour from the daemon's state and paints it as a dot on a copy of the app icon at each
 * of several sizes, gathered into one icon.
 */
#include "MenuBarLabel.h"

#include "AppIcon.h"

#include <UiKit/VovevPalette.h>

#include <QPainter>
#include <QPixmap>

namespace MenuBarLabel {

QColor dotColor(bool isRunning, bool isActivelyServing, bool isPaired)
{
    // The order matters: serving counts only while running, and pairing only once stopped.
    if (isRunning && isActivelyServing)
        return VovevPalette::systemGreen().light;
    if (isRunning)
        return QColor::fromRgbF(0.3f, 0.8f, 0.3f, 0.8f);
    if (isPaired)
        return VovevPalette::systemOrange().light;
    return QColor(255, 59, 48);
}

QIcon compose(const QIcon &base, const QColor &dot)
{
    QIcon icon;
    for (const int side : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap = base.pixmap(side, side);
        if (pixmap.isNull()) {
            // Without a base image the dot is drawn on a transparent square, so the status still
            // shows.
            pixmap = QPixmap(side, side);
            pixmap.fill(Qt::transparent);
        } else if (pixmap.size() != QSize(side, side)) {
            pixmap = pixmap.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        // At ratio 1 the painter's coordinates are plain pixels, as the sums below assume.
        pixmap.setDevicePixelRatio(1.0);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal diameter = side * 0.34;
        painter.setPen(Qt::NoPen);
        painter.setBrush(dot);
        // For side 16 the dot is 5.44 wide and starts at 10.06, ending half a pixel from the edge.
        painter.drawEllipse(QRectF(side - diameter - 0.5, side - diameter - 0.5, diameter, diameter));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon label(bool isRunning, bool isActivelyServing, bool isPaired)
{
    return compose(AppIcon::icon(), dotColor(isRunning, isActivelyServing, isPaired));
}

} // namespace MenuBarLabel
