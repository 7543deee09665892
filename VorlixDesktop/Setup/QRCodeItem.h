#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Draws the QR code of a text, scaled to the item without smoothing so the
// modules stay sharp, on a white quiet zone. `available` is false (and
// nothing is drawn) when no code can be made of the text.
class QRCodeItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString payload READ payload WRITE setPayload NOTIFY payloadChanged)
    Q_PROPERTY(bool available READ available NOTIFY payloadChanged)
public:
    explicit QRCodeItem(QQuickItem *parent = nullptr);

    QString payload() const { return m_payload; }
    void setPayload(const QString &payload);
    bool available() const { return !m_image.isNull(); }
    const QImage &image() const { return m_image; }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void payloadChanged();

private:
    QString m_payload;
    QImage m_image;
};
