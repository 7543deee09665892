#include "BlurredPhoto.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <list>
#include <utility>
#include <vector>

namespace {

// The photo is blurred at a reduced size; the blur hides the lost detail.
constexpr int workingLongSide = 640;

QImage loadImage(const QUrl &url, QQmlEngine *engine)
{
    QString path;
    if (url.isLocalFile()) {
        path = url.toLocalFile();
    } else if (url.scheme() == QLatin1String("qrc")) {
        path = QLatin1Char(':') + url.path();
    } else if (url.scheme() == QLatin1String("image") && engine) {
        // A picture the app itself serves (the wallpaper model's).
        auto *provider = dynamic_cast<QQuickImageProvider *>(engine->imageProvider(url.host()));
        if (!provider || provider->imageType() != QQmlImageProviderBase::Image)
            return {};
        QSize size;
        return provider->requestImage(url.path().mid(1), &size, QSize());
    } else {
        return {};  // Photos are local files; nothing is fetched.
    }
    QImage image(path);
    return image;
}

// What a photo and radius gave, for the next backdrop that shows them: every
// window and panel of the app lays the same wallpaper under its glass. A
// local file is known by its path, size and change time; a picture the app
// serves names its generation in its address.
QString cacheKey(const QUrl &source, double radius)
{
    QString key = source.toString() + QLatin1Char('|') + QString::number(radius);
    if (source.isLocalFile()) {
        const QFileInfo file(source.toLocalFile());
        key += QLatin1Char('|') + QString::number(file.size()) + QLatin1Char('|')
            + QString::number(file.lastModified().toMSecsSinceEpoch());
    }
    return key;
}

std::list<std::pair<QString, QImage>> &recentBlurs()
{
    static std::list<std::pair<QString, QImage>> recent;
    return recent;
}

constexpr size_t recentBlurCapacity = 4;

// What `key` gave, made the most recent one; null when it is not kept.
const QImage *recentBlur(const QString &key)
{
    auto &recent = recentBlurs();
    const auto found = std::find_if(recent.begin(), recent.end(), [&](const auto &entry) { return entry.first == key; });
    if (found == recent.end())
        return nullptr;
    recent.splice(recent.begin(), recent, found);
    return &recent.front().second;
}

void remember(const QString &key, const QImage &image)
{
    if (recentBlur(key))
        return;
    auto &recent = recentBlurs();
    recent.emplace_front(key, image);
    if (recent.size() > recentBlurCapacity)
        recent.pop_back();
}

// Blurs running now, by key: backdrops made meanwhile wait for the same one.
QHash<QString, QFuture<QImage>> &runningBlurs()
{
    static QHash<QString, QFuture<QImage>> running;
    return running;
}

// The photo as a backdrop draws it: reduced, blurred, opaque when it has no
// transparency. Runs on a worker thread.
QImage blurredForBackdrop(QImage image, double radius)
{
    // A photo without transparency covers everything beneath it.
    const bool opaque = !image.hasAlphaChannel();
    const int longSide = std::max(image.width(), image.height());
    double scale = 1.0;
    if (longSide > workingLongSide) {
        scale = double(workingLongSide) / longSide;
        image = image.scaled(image.size() * scale, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    // Three box passes of radius r spread about like a Gaussian of sigma ~ r.
    BlurredPhoto::blur(image, int(std::lround(radius * scale / 2.0)));
    if (opaque)
        image = image.convertToFormat(QImage::Format_RGB32);
    return image;
}

void boxBlurLine(const QRgb *in, QRgb *out, int length, int stride, int radius)
{
    const int window = 2 * radius + 1;
    int sums[4] = {0, 0, 0, 0};
    const auto at = [&](int i) { return in[std::clamp(i, 0, length - 1) * stride]; };
    for (int i = -radius; i <= radius; ++i) {
        const QRgb p = at(i);
        sums[0] += qRed(p); sums[1] += qGreen(p); sums[2] += qBlue(p); sums[3] += qAlpha(p);
    }
    for (int i = 0; i < length; ++i) {
        out[i * stride] = qRgba(sums[0] / window, sums[1] / window, sums[2] / window, sums[3] / window);
        const QRgb add = at(i + radius + 1);
        const QRgb sub = at(i - radius);
        sums[0] += qRed(add) - qRed(sub);
        sums[1] += qGreen(add) - qGreen(sub);
        sums[2] += qBlue(add) - qBlue(sub);
        sums[3] += qAlpha(add) - qAlpha(sub);
    }
}

} // namespace

BlurredPhoto::BlurredPhoto(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setAntialiasing(false);
}

void BlurredPhoto::setSource(const QUrl &source)
{
    if (source == m_source)
        return;
    m_source = source;
    Q_EMIT sourceChanged();
    if (isComponentComplete())
        rebuild();
}

void BlurredPhoto::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    // Once, with the source and radius it was made with.
    rebuild();
}

void BlurredPhoto::setBlurRadius(double radius)
{
    if (!std::isfinite(radius))
        radius = 0;
    radius = std::clamp(radius, 0.0, 200.0);
    if (qFuzzyCompare(radius + 1, m_blurRadius + 1))
        return;
    m_blurRadius = radius;
    Q_EMIT blurRadiusChanged();
    if (isComponentComplete())
        rebuild();
}

void BlurredPhoto::blur(QImage &image, int radius)
{
    if (radius <= 0 || image.isNull())
        return;
    image = image.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width();
    const int h = image.height();
    std::vector<QRgb> scratch(static_cast<size_t>(std::max(w, h)));
    std::vector<QRgb> column(static_cast<size_t>(h));
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            std::copy(row, row + w, scratch.begin());
            boxBlurLine(scratch.data(), row, w, 1, radius);
        }
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y)
                scratch[size_t(y)] = reinterpret_cast<const QRgb *>(image.constScanLine(y))[x];
            boxBlurLine(scratch.data(), column.data(), h, 1, radius);
            for (int y = 0; y < h; ++y)
                reinterpret_cast<QRgb *>(image.scanLine(y))[x] = column[size_t(y)];
        }
    }
}

void BlurredPhoto::rebuild()
{
    const bool wasReady = isReady();
    const QString key = cacheKey(m_source, m_blurRadius);
    m_wantedKey = key;
    delete m_pending;
    m_pending = nullptr;
    if (const QImage *kept = recentBlur(key)) {
        show(key, *kept);
        return;
    }
    auto &running = runningBlurs();
    if (!running.contains(key)) {
        const QImage image = loadImage(m_source, qmlEngine(this));
        if (image.isNull()) {
            show(key, QImage());
            return;
        }
        running.insert(key, QtConcurrent::run(blurredForBackdrop, image, m_blurRadius));
    }
    m_pending = new QFutureWatcher<QImage>(this);
    connect(m_pending, &QFutureWatcher<QImage>::finished, this, [this, key] {
        const QImage blurred = m_pending->result();
        runningBlurs().remove(key);
        remember(key, blurred);
        m_pending->deleteLater();
        m_pending = nullptr;
        show(key, blurred);
    });
    m_pending->setFuture(running.value(key));
    if (wasReady != isReady())
        Q_EMIT readyChanged();
}

void BlurredPhoto::show(const QString &key, const QImage &blurred)
{
    const bool wasReady = isReady();
    m_blurred = blurred;
    m_blurredKey = key;
    // Drawn over its whole item without transparency, it hides what lies
    // beneath: the renderer then skips repainting that.
    setOpaquePainting(!m_blurred.isNull() && !m_blurred.hasAlphaChannel());
    if (wasReady != isReady())
        Q_EMIT readyChanged();
    update();
}

void BlurredPhoto::setVeilTop(const QColor &color)
{
    if (color == m_veilTop)
        return;
    m_veilTop = color;
    Q_EMIT veilChanged();
    update();
}

void BlurredPhoto::setVeilBottom(const QColor &color)
{
    if (color == m_veilBottom)
        return;
    m_veilBottom = color;
    Q_EMIT veilChanged();
    update();
}

void BlurredPhoto::setTint(const QColor &color)
{
    if (color == m_tint)
        return;
    m_tint = color;
    Q_EMIT veilChanged();
    update();
}

void BlurredPhoto::paint(QPainter *painter)
{
    if (width() <= 0 || height() <= 0)
        return;
    const QRectF whole(QPointF(0, 0), size());
    if (!m_blurred.isNull()) {
        const QSizeF source = m_blurred.size();
        const double scale = std::max(whole.width() / source.width(), whole.height() / source.height());
        const QSizeF covered(whole.width() / scale, whole.height() / scale);
        const QRectF from((source.width() - covered.width()) / 2, (source.height() - covered.height()) / 2,
                          covered.width(), covered.height());
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(whole, m_blurred, from);
    }
    if (m_veilTop.alpha() > 0 || m_veilBottom.alpha() > 0) {
        QLinearGradient veil(whole.topLeft(), whole.bottomLeft());
        veil.setColorAt(0, m_veilTop);
        veil.setColorAt(1, m_veilBottom);
        painter->fillRect(whole, veil);
    }
    if (m_tint.alpha() > 0)
        painter->fillRect(whole, m_tint);
}
