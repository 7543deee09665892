#include "ScreenshotCapture.h"

#include <QCoreApplication>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSaveFile>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct PlacedText {
    QRectF rect;
    QString text;
};

bool showsText(const QQuickItem *item)
{
    return item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

// The part of the item the window shows: its scene rectangle cut by the
// window and by every clipping ancestor.
QRectF shownRect(const QQuickItem *item, const QRectF &windowRect)
{
    QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) & windowRect;
    for (const QQuickItem *up = item->parentItem(); up && !rect.isEmpty(); up = up->parentItem()) {
        if (up->clip())
            rect &= up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
    }
    return rect;
}

void collect(const QQuickItem *item, const QRectF &windowRect, std::vector<PlacedText> &found)
{
    if (!item->isVisible() || item->opacity() <= 0.0)
        return;
    if (showsText(item)) {
        const QString text = item->property("text").toString().simplified();
        const QRectF rect = shownRect(item, windowRect);
        if (!text.isEmpty() && !rect.isEmpty())
            found.push_back({rect, text});
    }
    for (const QQuickItem *child : item->childItems())
        collect(child, windowRect, found);
}

bool writeTexts(const QString &path, const QStringList &texts)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const QString &text : texts)
        file.write(text.toUtf8() + '\n');
    return file.commit();
}

} // namespace

namespace ScreenshotCapture {

QStringList visibleTexts(QQuickWindow *window)
{
    std::vector<PlacedText> found;
    if (window)
        collect(window->contentItem(), QRectF(0, 0, window->width(), window->height()), found);
    std::stable_sort(found.begin(), found.end(), [](const PlacedText &a, const PlacedText &b) {
        const qreal rowA = std::round(a.rect.top() / 4), rowB = std::round(b.rect.top() / 4);
        return rowA != rowB ? rowA < rowB : a.rect.left() < b.rect.left();
    });
    QStringList texts;
    for (const PlacedText &placed : found)
        texts << placed.text;
    return texts;
}

void saveWhenDrawn(QQuickWindow *window, const QString &path, std::chrono::milliseconds delay)
{
    QPointer<QQuickWindow> target(window);
    QTimer::singleShot(delay, qApp, [target, path] {
        bool saved = false;
        if (target) {
            const QImage image = target->grabWindow();
            saved = !image.isNull() && image.save(path, "PNG")
                && writeTexts(path + QStringLiteral(".txt"), visibleTexts(target));
        }
        if (!saved)
            qWarning("Could not save the screenshot to %s", qPrintable(path));
        QCoreApplication::exit(saved ? 0 : 1);
    });
}

} // namespace ScreenshotCapture
