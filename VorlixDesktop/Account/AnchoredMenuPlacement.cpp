#include "AnchoredMenuPlacement.h"

#include <algorithm>

QRectF AnchoredMenuPlacement::requestedRect(const QRectF &anchor, const QRectF &content, const QSizeF &menu,
                                            bool flipped)
{
    const qreal w = std::min(menu.width(), content.width());
    const qreal h = std::min(menu.height(), content.height());
    const qreal contentMinY = std::min(content.top(), content.bottom());
    const qreal contentMaxY = std::max(content.top(), content.bottom());
    const qreal anchorMinY = std::min(anchor.top(), anchor.bottom());
    const qreal anchorMaxY = std::max(anchor.top(), anchor.bottom());

    qreal x = anchor.right() - w;
    if (x < content.left())
        x = content.left();
    if (x > content.right() - w)
        x = content.right() - w;

    qreal y = flipped ? anchorMaxY : anchorMinY - h;
    if (y < contentMinY)
        y = contentMinY;
    if (y > contentMaxY - h)
        y = contentMaxY - h;
    return QRectF(x, y, w, h);
}

QString AnchoredMenuPlacement::logLine(const QRectF &requested, const QRectF &content, bool flipped)
{
    const auto n = [](qreal value) { return QString::number(value, 'f', 1); };
    return QStringLiteral("placement requested=(%1,%2,%3,%4) contentBounds=(%5,%6,%7,%8) flipped=%9")
        .arg(n(requested.x()), n(requested.y()), n(requested.width()), n(requested.height()), n(content.x()),
             n(content.y()), n(content.width()), n(content.height()))
        .arg(flipped ? QStringLiteral("true") : QStringLiteral("false"));
}

QPointF AnchoredMenuPlacement::popupPoint(const QRectF &requested, bool flipped)
{
    return {requested.x(), flipped ? requested.top() : requested.top() + requested.height()};
}
