#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// A photo filling its item (aspect kept, overflow cropped) and blurred by
// `blurRadius` points. The blur is computed once per photo and radius on the
// CPU, so it draws the same with every scene graph backend.
class BlurredPhoto : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(double blurRadius READ blurRadius WRITE setBlurRadius NOTIFY blurRadiusChanged)
    Q_PROPERTY(bool ready READ isReady NOTIFY readyChanged)
public:
    explicit BlurredPhoto(QQuickItem *parent = nullptr);

    QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    double blurRadius() const { return m_blurRadius; }
    void setBlurRadius(double radius);
    bool isReady() const { return !m_blurred.isNull(); }

    void paint(QPainter *painter) override;
    void componentComplete() override;

    // Box-blurs `image` three times (close to a Gaussian of the radius), in place.
    static void blur(QImage &image, int radius);

Q_SIGNALS:
    void sourceChanged();
    void blurRadiusChanged();
    void readyChanged();

private:
    void rebuild();

    QUrl m_source;
    double m_blurRadius = 24.0;
    QImage m_blurred;
};
