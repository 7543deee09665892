/*
 * Fetches one task image through the store and paints it cropped to fill the item. A change of
 * store, task id or path starts a new load once all three are set, and a generation number
 * discards the answers of loads that were overtaken.
 */
#include "TaskImageItem.h"

#include "MacTaskBoardStore.h"

#include <QPainter>

TaskImageItem::TaskImageItem(QQuickItem *parent) : QQuickPaintedItem(parent) {}

void TaskImageItem::setStore(MacTaskBoardStore *store)
{
    if (m_store == store)
        return;
    m_store = store;
    Q_EMIT storeChanged();
    startLoad();
}

void TaskImageItem::setTaskId(const QString &taskId)
{
    if (m_taskId == taskId)
        return;
    m_taskId = taskId;
    Q_EMIT taskIdChanged();
    startLoad();
}

void TaskImageItem::setPath(const QString &path)
{
    if (m_path == path)
        return;
    m_path = path;
    Q_EMIT pathChanged();
    startLoad();
}

void TaskImageItem::startLoad()
{
    // QML sets the properties one at a time, so the earlier setters stop here and the last one
    // starts the fetch.
    if (!m_store || m_taskId.isEmpty() || m_path.isEmpty())
        return;
    // If the path changes during load 1, the number becomes 2, and the first answer is dropped
    // below even when it arrives last.
    const quint64 generation = ++m_generation;
    QPointer<TaskImageItem> self(this);
    [](QPointer<TaskImageItem> item, QPointer<MacTaskBoardStore> store, QString taskId, QString path,
       quint64 generation) -> QCoro::Task<> {
        std::optional<QByteArray> bytes;
        if (store)
            bytes = co_await store->fetchImage(taskId, path);
        if (!item || item->m_generation != generation)
            co_return;
        // Missing bytes and bytes that do not decode both end as a null image, so one check covers
        // both failures.
        const QImage image = bytes ? QImage::fromData(*bytes) : QImage();
        if (image.isNull())
            item->m_failed = true;
        else
            item->m_image = image;
        Q_EMIT item->stateChanged();
        item->update();
    }(self, m_store, m_taskId, m_path, generation);
}

void TaskImageItem::paint(QPainter *painter)
{
    paintFilled(painter, m_image, size());
}

void TaskImageItem::paintFilled(QPainter *painter, const QImage &image, const QSizeF &box)
{
    // Also keeps the divisions below from dividing by zero.
    if (image.isNull() || box.isEmpty())
        return;
    // Finds the middle part of the image that has the box's shape. A 200x100 image in a 50x50 box
    // scales to 100x50, so the source starts at x = 25 * 200 / 100 = 50 and is 100x100.
    const QSizeF scaled = QSizeF(image.size()).scaled(box, Qt::KeepAspectRatioByExpanding);
    const QRectF source((scaled.width() - box.width()) / 2 * image.width() / scaled.width(),
                        (scaled.height() - box.height()) / 2 * image.height() / scaled.height(),
                        box.width() * image.width() / scaled.width(), box.height() * image.height() / scaled.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(QPointF(0, 0), box), image, source);
}
