/*
 * Encodes the payload once per change and keeps the image, so that painting only has to scale and
 * centre it.
 */
#include "QRCodeItem.h"

#include "QRCodeImage.h"

#include <QPainter>

QRCodeItem::QRCodeItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(false);
    setSmooth(false);
    setFillColor(Qt::white);
}

void QRCodeItem::setPayload(const QString &payload)
{
    if (payload == m_payload)
        return;
    m_payload = payload;
    // Replaced before the signal goes out, because `payloadChanged` also announces `available`,
    // which reads this image. A failed encoding leaves it null.
    m_image = QRCodeImage::makeQRCode(payload).value_or(QImage());
    Q_EMIT payloadChanged();
    update();
}

void QRCodeItem::paint(QPainter *painter)
{
    if (m_image.isNull())
        return;
    // A quiet zone of four modules around the code, as scanners expect.
    const qreal modules = qreal(m_image.width()) / QRCodeImage::moduleScale;
    const qreal side = std::min(width(), height());
    // The 8 is four quiet modules on both sides: a 210-pixel image has 21 modules, so a 290 by 290
    // item gives modules of 10 and a code starting at 40.
    const qreal module = side / (modules + 8);
    const QRectF target((width() - module * modules) / 2, (height() - module * modules) / 2, module * modules,
                        module * modules);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->drawImage(target, m_image);
}
