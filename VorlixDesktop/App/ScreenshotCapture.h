#pragma once

#include <QString>
#include <QStringList>

#include <chrono>

class QQuickWindow;

// The app's own screenshot (--screenshot FILE): after a delay, or as soon as
// the conditions given hold (the delay then bounds the wait), the window is
// grabbed to FILE as PNG, and the texts it shows go to FILE.txt, one per
// line, so a check from outside can read what the picture shows. Then the
// app exits (0 when both were written).
namespace ScreenshotCapture {

struct Conditions {
    QStringList shownTexts;   // each among the window's visible texts
    QStringList loggedTexts;  // each held by a line the app logged since
    bool isEmpty() const { return shownTexts.isEmpty() && loggedTexts.isEmpty(); }
};

void saveWhenDrawn(QQuickWindow *window, const QString &path, std::chrono::milliseconds delay,
                   const Conditions &when = {});

// The texts of the window's visible text items, top to bottom, left to right;
// items scrolled out of view, hidden or fully transparent are left out.
QStringList visibleTexts(QQuickWindow *window);

} // namespace ScreenshotCapture
