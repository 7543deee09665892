#include "AnchoredMenuPlacer.h"

#include "AnchoredMenuPlacement.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAnchoredMenu, "com.vorlix.desktop.anchored-menu", QtInfoMsg)

AnchoredMenuPlacer::AnchoredMenuPlacer(QObject *parent) : QObject(parent) {}

QRectF AnchoredMenuPlacer::place(const QRectF &anchor, const QRectF &content, const QSizeF &menu)
{
    const QRectF requested = AnchoredMenuPlacement::requestedRect(anchor, content, menu, true);
    qCDebug(lcAnchoredMenu).noquote() << AnchoredMenuPlacement::logLine(requested, content, true);
    return requested;
}
