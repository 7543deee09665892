#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QRectF>
#include <QSizeF>

// Places an anchored menu for QML (see AnchoredMenuPlacement) and writes the
// placement's debug line.
class AnchoredMenuPlacer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit AnchoredMenuPlacer(QObject *parent = nullptr);

    // The requested rectangle in a Qt Quick content item (y grows downwards).
    Q_INVOKABLE static QRectF place(const QRectF &anchor, const QRectF &content, const QSizeF &menu);
};
