#pragma once

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include "SendBackComposer.h"

// One screenshot attached in the send-back composer, drawn scaled to fill
// the item and cropped: the `index`-th of the composer's images.
class ComposerImageThumbnail : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SendBackComposer *composer READ composer WRITE setComposer NOTIFY composerChanged)
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged)
public:
    explicit ComposerImageThumbnail(QQuickItem *parent = nullptr) : QQuickPaintedItem(parent) {}

    SendBackComposer *composer() const { return m_composer; }
    void setComposer(SendBackComposer *composer);
    int index() const { return m_index; }
    void setIndex(int index);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void composerChanged();
    void indexChanged();

private:
    QPointer<SendBackComposer> m_composer;
    int m_index = -1;
};
