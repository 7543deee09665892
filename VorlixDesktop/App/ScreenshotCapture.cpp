/*
 * Saves a picture of a window and a text file of what it shows, then ends the app with an exit
 * code telling whether both were written. Without conditions one timer triggers the save. With
 * conditions a repeating timer checks the log first and the visible texts second, while a one-shot
 * timer limits the wait. The log side is process-wide state: a message handler sets one bit per
 * awaited text, and the repeating check reads those bits.
 */
#include "ScreenshotCapture.h"

#include <QCoreApplication>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSaveFile>
#include <QTimer>

#include <algorithm>
#include <atomic>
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
    // An item 40 high at y = 580 in a window 600 high keeps a strip of 20; at y = 600 nothing is
    // left and the loop below ends at once.
    QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) & windowRect;
    for (const QQuickItem *up = item->parentItem(); up && !rect.isEmpty(); up = up->parentItem()) {
        if (up->clip())
            rect &= up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
    }
    return rect;
}

void collect(const QQuickItem *item, const QRectF &windowRect, std::vector<PlacedText> &found)
{
    // Returning here drops the whole subtree, since children of a hidden or fully transparent item
    // are not drawn either.
    if (!item->isVisible() || item->opacity() <= 0.0)
        return;
    if (showsText(item)) {
        // Line breaks and runs of spaces become single spaces, so each text fills exactly one line
        // of the text file; an awaited text must be written in that form to match.
        const QString text = item->property("text").toString().simplified();
        const QRectF rect = shownRect(item, windowRect);
        if (!text.isEmpty() && !rect.isEmpty())
            found.push_back({rect, text});
    }
    // Children are walked even when this item is out of view, because a child may lie outside its
    // parent's rectangle.
    for (const QQuickItem *child : item->childItems())
        collect(child, windowRect, found);
}

bool writeTexts(const QString &path, const QStringList &texts)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The results of the writes need no check here: QSaveFile remembers a failed write, and
    // commit() then returns false and leaves an existing file as it was.
    for (const QString &text : texts)
        file.write(text.toUtf8() + '\n');
    return file.commit();
}

// The texts the app's log lines must hold before the screenshot, and which of
// them a line held so far; log lines come from any thread.
QStringList g_awaitedLog;
// Bit i belongs to entry i of g_awaitedLog. Bits are only ever set, so the texts may come in any
// order and in different lines.
std::atomic<quint64> g_loggedMask{0};
std::atomic<QtMessageHandler> g_previousHandler{nullptr};

void noteLogLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    for (qsizetype i = 0; i < g_awaitedLog.size(); ++i) {
        if (message.contains(g_awaitedLog.at(i)))
            g_loggedMask.fetch_or(quint64(1) << i);
    }
    if (const QtMessageHandler previous = g_previousHandler.load())
        previous(type, context, message);
}

void watchLog(const QStringList &texts)
{
    if (texts.isEmpty())
        return;
    // The mask has 64 bits, so only the first 64 texts are waited for. The list is filled before
    // the handler that reads it is installed.
    g_awaitedLog = texts.mid(0, 64);
    g_previousHandler = qInstallMessageHandler(noteLogLine);
}

bool loggedAll()
{
    const qsizetype count = g_awaitedLog.size();
    // Shifting a 64-bit value by 64 is undefined, hence the separate case. Three texts give 7
    // (binary 111); none give 0, which holds at once.
    const quint64 all = count >= 64 ? ~quint64(0) : (quint64(1) << count) - 1;
    return (g_loggedMask.load() & all) == all;
}

} // namespace

namespace ScreenshotCapture {

QStringList visibleTexts(QQuickWindow *window)
{
    std::vector<PlacedText> found;
    if (window)
        collect(window->contentItem(), QRectF(0, 0, window->width(), window->height()), found);
    // Tops are rounded to steps of 4 so that slightly offset items count as one row: 10 and 13
    // both give 3, while 14 gives 4. Comparing rounded values, not distances, keeps the order
    // consistent, as the sort requires.
    std::stable_sort(found.begin(), found.end(), [](const PlacedText &a, const PlacedText &b) {
        const qreal rowA = std::round(a.rect.top() / 4), rowB = std::round(b.rect.top() / 4);
        return rowA != rowB ? rowA < rowB : a.rect.left() < b.rect.left();
    });
    QStringList texts;
    for (const PlacedText &placed : found)
        texts << placed.text;
    return texts;
}

void saveWhenDrawn(QQuickWindow *window, const QString &path, std::chrono::milliseconds delay, const Conditions &when)
{
    // The window may be destroyed while a timer runs; the pointer is then null and the save ends
    // with exit code 1.
    QPointer<QQuickWindow> target(window);
    const auto save = [target, path] {
        bool saved = false;
        if (target) {
            const QImage image = target->grabWindow();
            saved = !image.isNull() && image.save(path, "PNG")
                && writeTexts(path + QStringLiteral(".txt"), visibleTexts(target));
        }
        if (!saved)
            qWarning("Could not save the screenshot to %s", qPrintable(path));
        QCoreApplication::exit(saved ? 0 : 1);
    };
    if (when.isEmpty()) {
        QTimer::singleShot(delay, qApp, save);
        return;
    }
    watchLog(when.loggedTexts);
    // Checked on a short beat; the delay is the bound, and a screenshot taken
    // at it shows what was missing.
    auto *beat = new QTimer(qApp);
    auto *bound = new QTimer(qApp);
    // Both timers stop before the save, so the other one cannot start a second save.
    const auto take = [beat, bound, save] {
        beat->stop();
        bound->stop();
        save();
    };
    QObject::connect(beat, &QTimer::timeout, qApp, [target, when, take] {
        // The window's texts are walked only once the log has what it needs.
        if (!loggedAll())
            return;
        const QStringList shown = visibleTexts(target);
        // A shown text must equal the awaited one as a whole: "Save" is not met by an item reading
        // "Save as". Log texts match any part of a line.
        if (std::all_of(when.shownTexts.cbegin(), when.shownTexts.cend(),
                        [&shown](const QString &text) { return shown.contains(text); }))
            take();
    });
    QObject::connect(bound, &QTimer::timeout, qApp, [path, take] {
        qWarning("Screenshot conditions not met in time; saving %s as it is", qPrintable(path));
        take();
    });
    bound->setSingleShot(true);
    bound->start(delay);
    beat->start(100);
}

} // namespace ScreenshotCapture
