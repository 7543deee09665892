#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// A photo filling its item (aspect kept, overflow cropped) and blurred by
// `blurRadius` points. The blur is computed once per photo and radius on the
// CPU, off the GUI thread, so it draws the same with every scene graph backend
// and never holds up a frame; until it is done the item keeps what it drew
// (nothing at first), and `ready` is false.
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
    bool isReady() const { return !m_blurred.isNull() && m_blurredKey == m_wantedKey; }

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
    void show(const QString &key, const QImage &blurred);

    QUrl m_source;
    double m_blurRadius = 24.0;
    QImage m_blurred;
    QString m_blurredKey;  // what m_blurred was made from
    QString m_wantedKey;   // what the source and radius ask for
    QFutureWatcher<QImage> *m_pending = nullptr;  // child, while the blur of m_wantedKey runs
};
