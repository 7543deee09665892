#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "MacTaskBoardStore.h"

// One screenshot of a task, fetched through the board store's relay client
// (so the signed-in account's token goes with it, to the relay only, and only
// for a path in that task's own images folder) and
// drawn scaled to fill the item, cropped. A fetch that fails or bytes that
// are no image end in Failed; a loaded image stays until another one loads.
class TaskImageItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MacTaskBoardStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(QString taskId READ taskId WRITE setTaskId NOTIFY taskIdChanged)
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY stateChanged)
    Q_PROPERTY(bool failed READ isFailed NOTIFY stateChanged)
public:
    explicit TaskImageItem(QQuickItem *parent = nullptr);

    MacTaskBoardStore *store() const { return m_store; }
    void setStore(MacTaskBoardStore *store);
    QString taskId() const { return m_taskId; }
    void setTaskId(const QString &taskId);
    QString path() const { return m_path; }
    void setPath(const QString &path);
    bool isLoaded() const { return !m_image.isNull(); }
    bool isFailed() const { return m_failed; }

    void paint(QPainter *painter) override;

    // Draws `image` filling `box`, its middle kept (shared with the composer's thumbnails).
    static void paintFilled(QPainter *painter, const QImage &image, const QSizeF &box);

Q_SIGNALS:
    void storeChanged();
    void taskIdChanged();
    void pathChanged();
    void stateChanged();

private:
    void startLoad();

    QPointer<MacTaskBoardStore> m_store;
    QString m_taskId;
    QString m_path;
    QImage m_image;
    bool m_failed = false;
    quint64 m_generation = 0;
};
