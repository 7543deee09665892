/*
 * Keeps a list of unsent images for each machine and pane, and sends them through a coroutine that
 * suspends twice: for encoding on a worker thread and for the transport. Since lists, target and
 * even the controller can change while it is suspended, a send marks its images as taken,
 * remembers their serials and looks the list up again afterwards. Failure goes through release(),
 * setLastError() and endSend(); success removes the images by serial instead. A count of sends in
 * flight drives the sending flag.
 */
#include "ImageAttachmentController.h"

#include <ControlPlaneCore/ImageSending.h>
#include <LiveTerminal/MacImageCompressor.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QtConcurrent>

#include <QCoroFuture>

#include <exception>

ImageAttachmentController::ImageAttachmentController(ImageSending &client, QObject *parent)
    : QObject(parent), m_client(client)
{
}

void ImageAttachmentController::setTarget(const QString &machineId, const QString &paneId)
{
    const Target target{machineId, paneId};
    if (target == m_target)
        return;
    m_target = target;
    Q_EMIT pendingImagesChanged();
}

QList<QImage> ImageAttachmentController::pendingImages() const
{
    QList<QImage> images;
    // Uses find rather than listFor(), which would insert an empty list for a pane that has none
    // and could not be called from a const method.
    if (const auto it = m_pending.find(m_target); it != m_pending.end())
        for (const Pending &pending : it->second)
            images.append(pending.image);
    return images;
}

void ImageAttachmentController::addImage(const QImage &image)
{
    QList<Pending> &list = listFor(m_target);
    if (list.size() >= maxPending)
        return;
    // Serials come from one counter for all panes and are not reused, so they still identify an
    // image after removals have shifted the indexes.
    list.append({++m_nextSerial, image});
    Q_EMIT pendingImagesChanged();
}

void ImageAttachmentController::removeImage(int index)
{
    QList<Pending> &list = listFor(m_target);
    if (index < 0 || index >= list.size())
        return;
    // An image that a send has taken can be removed too. The send holds its own copy and still
    // carries it, and its later search by serial simply finds nothing.
    list.removeAt(index);
    Q_EMIT pendingImagesChanged();
}

bool ImageAttachmentController::copyPendingImagesToPasteboard()
{
    const QList<QImage> images = pendingImages();
    if (images.isEmpty())
        return false;
    auto *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    auto *mime = new QMimeData;
    if (images.size() == 1) {
        const QByteArray png = MacImageCompressor::encoded(images.first(), "png");
        const QByteArray tiff = MacImageCompressor::encoded(images.first(), "tiff");
        if (!png.isEmpty())
            mime->setData(QStringLiteral("image/png"), png);
        if (!tiff.isEmpty())
            mime->setData(QStringLiteral("image/tiff"), tiff);
        // When neither encoding worked, the plain image is offered so that the clipboard still
        // receives something.
        if (png.isEmpty() && tiff.isEmpty())
            mime->setImageData(images.first());
    } else {
        // A clipboard item holds one image; the first goes as the image,
        // all of them as PNG data in order.
        mime->setImageData(images.first());
    }
    // The clipboard takes ownership of the mime object, so it is not deleted here.
    clipboard->setMimeData(mime);
    return true;
}

// Text and pane id are taken by value because the coroutine outlives the caller's arguments. A
// given sender is held by reference across the waits, so it must live until the send is done.
QCoro::Task<bool> ImageAttachmentController::send(QString paneId, QString text, ImageSending *sender)
{
    const Target target{m_target.first, paneId};
    QList<quint64> serials;
    QList<QImage> images;
    // Images are marked before the first suspension, so a second send started meanwhile skips
    // them. If it finds none left, it returns false without touching the error.
    for (Pending &pending : listFor(target)) {
        if (pending.taken)
            continue;
        pending.taken = true;
        serials.append(pending.serial);
        images.append(pending.image);
    }
    if (serials.isEmpty())
        co_return false;
    ++m_sendsInFlight;
    if (m_sendsInFlight == 1)
        Q_EMIT isSendingChanged();

    QPointer<ImageAttachmentController> self(this);
    // The worker gets its own copy of the image list and uses no member, so the controller may be
    // destroyed while it runs.
    const QList<ImageAttachment> attachments = co_await QtConcurrent::run([images] {
        QList<ImageAttachment> list;
        for (const QImage &image : images)
            if (auto attachment = MacImageCompressor::encode(image))
                list.append(*attachment);
        return list;
    });
    // Needed after each wait: with the controller gone, no member may be touched, not even to
    // lower the count.
    if (!self)
        co_return false;
    if (attachments.isEmpty()) {
        release(target, serials);
        setLastError(QString::fromUtf8(encodeFailedText));
        endSend();
        co_return false;
    }

    ImageSending &transport = sender ? *sender : m_client;
    std::optional<ImageSendResult> result;
    QString failure;
    try {
        result = co_await transport.sendImage(paneId, attachments, text);
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return false;
    // No result means the transport threw, and the exception's text is shown after a prefix. A
    // result that is not ok shows its own error, or a fixed text if it has none.
    if (!result || !result->ok) {
        release(target, serials);
        setLastError(!result ? QString::fromUtf8(sendFailedPrefix) + failure
                             : result->error.value_or(QString::fromUtf8(refusedText)));
        endSend();
        co_return false;
    }
    // Exactly the images that were sent leave the pane's list.
    QList<Pending> &list = listFor(target);
    const qsizetype before = list.size();
    list.removeIf([&](const Pending &pending) { return serials.contains(pending.serial); });
    // The published list changes only if something was removed and the pane sent to is still the
    // current one; the user may have switched during the send.
    if (list.size() != before && target == m_target)
        Q_EMIT pendingImagesChanged();
    setLastError(std::nullopt);
    endSend();
    co_return true;
}

void ImageAttachmentController::release(const Target &target, const QList<quint64> &serials)
{
    for (Pending &pending : listFor(target))
        if (serials.contains(pending.serial))
            pending.taken = false;
}

void ImageAttachmentController::setLastError(std::optional<QString> error)
{
    if (error == m_lastError)
        return;
    m_lastError = std::move(error);
    Q_EMIT lastErrorChanged();
}

void ImageAttachmentController::endSend()
{
    --m_sendsInFlight;
    // With two overlapping sends the count goes 1, 2, 1, 0, and the signal fires only at the first
    // and last step.
    if (m_sendsInFlight == 0)
        Q_EMIT isSendingChanged();
}
