/*
 * Paints one of the controller's pending images so that it fills the item, cropping what sticks
 * out. A new controller, a new index or a changed image list only schedules a repaint; paint then
 * reads the list afresh.
 */
#include "PendingImageThumbnail.h"

#include <TerminalViewer/ImageAttachmentController.h>

#include <QPainter>

PendingImageThumbnail::PendingImageThumbnail(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
}

void PendingImageThumbnail::setController(ImageAttachmentController *controller)
{
    if (controller == m_controller)
        return;
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (controller)
        connect(controller, &ImageAttachmentController::pendingImagesChanged, this, [this] { update(); });
    Q_EMIT controllerChanged();
    update();
}

void PendingImageThumbnail::setIndex(int index)
{
    if (index == m_index)
        return;
    m_index = index;
    Q_EMIT indexChanged();
    update();
}

void PendingImageThumbnail::paint(QPainter *painter)
{
    if (!m_controller)
        return;
    const QList<QImage> images = m_controller->pendingImages();
    // The list can shrink while the index stays, so an index out of range paints nothing.
    if (m_index < 0 || m_index >= images.size() || images.at(m_index).isNull())
        return;
    const QImage &image = images.at(m_index);
    const QSizeF box = size();
    // Scale to fill, then take the middle.
    const QSizeF scaled = QSizeF(image.size()).scaled(box, Qt::KeepAspectRatioByExpanding);
    // The centred crop is converted back to image pixels. A 400x200 image in a 100x100 box scales
    // to 200x100, so the source starts at (100, 0) and measures 200x200.
    const QRectF source((scaled.width() - box.width()) / 2 * image.width() / scaled.width(),
                        (scaled.height() - box.height()) / 2 * image.height() / scaled.height(),
                        box.width() * image.width() / scaled.width(), box.height() * image.height() / scaled.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(QPointF(0, 0), box), image, source);
}
