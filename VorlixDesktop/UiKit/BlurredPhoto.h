#pragma once

#include <QColor>
#include <QFutureWatcher>
#include <QImage>
#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// A photo filling its item (aspect kept, overflow cropped) and blurred by
// `blurRadius` points, under a veil that runs from `veilTop` to `veilBottom`
// and a flat `tint` over both: all one picture, which the software renderer
// keeps, so a page redrawn above it costs one copy of it, not a blend per
// layer. The blur is computed once per photo and radius on the
// CPU, off the GUI thread, so it draws the same with every scene graph backend
// and never holds up a frame; until it is done the item keeps what it drew
// (nothing at first), and `ready` is false.
class BlurredPhoto : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(double blurRadius READ blurRadius WRITE setBlurRadius NOTIFY blurRadiusChanged)
    Q_PROPERTY(bool ready READ isReady NOTIFY readyChanged)
    Q_PROPERTY(QColor veilTop READ veilTop WRITE setVeilTop NOTIFY veilChanged)
    Q_PROPERTY(QColor veilBottom READ veilBottom WRITE setVeilBottom NOTIFY veilChanged)
    Q_PROPERTY(QColor tint READ tint WRITE setTint NOTIFY veilChanged)
public:
    explicit BlurredPhoto(QQuickItem *parent = nullptr);

    QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    double blurRadius() const { return m_blurRadius; }
    void setBlurRadius(double radius);
    bool isReady() const { return !m_blurred.isNull() && m_blurredKey == m_wantedKey; }

    QColor veilTop() const { return m_veilTop; }
    void setVeilTop(const QColor &color);
    QColor veilBottom() const { return m_veilBottom; }
    void setVeilBottom(const QColor &color);
    QColor tint() const { return m_tint; }
    void setTint(const QColor &color);

    void paint(QPainter *painter) override;
    void componentComplete() override;

    // Box-blurs `image` three times (close to a Gaussian of the radius), in place.
    static void blur(QImage &image, int radius);

Q_SIGNALS:
    void sourceChanged();
    void blurRadiusChanged();
    void readyChanged();
    void veilChanged();

private:
    void rebuild();
    void show(const QString &key, const QImage &blurred);

    QUrl m_source;
    double m_blurRadius = 24.0;
    QImage m_blurred;
    QColor m_veilTop = Qt::transparent;
    QColor m_veilBottom = Qt::transparent;
    QColor m_tint = Qt::transparent;
    QString m_blurredKey;  // what m_blurred was made from
    QString m_wantedKey;   // what the source and radius ask for
    QFutureWatcher<QImage> *m_pending = nullptr;  // child, while the blur of m_wantedKey runs
};
