#pragma once

#include <TerminalViewer/ImageAttachmentController.h>

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// One image pending in the composer, drawn scaled to fill the item and
// cropped to it: the `index`-th of the controller's images for its pane.
class PendingImageThumbnail : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ImageAttachmentController *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged)
public:
    explicit PendingImageThumbnail(QQuickItem *parent = nullptr);

    ImageAttachmentController *controller() const { return m_controller; }
    void setController(ImageAttachmentController *controller);
    int index() const { return m_index; }
    void setIndex(int index);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void controllerChanged();
    void indexChanged();

private:
    QPointer<ImageAttachmentController> m_controller;
    int m_index = -1;
};
