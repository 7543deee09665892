#pragma once

#include <QString>
#include <QStringList>

#include <chrono>

class QQuickWindow;

// The app's own screenshot (--screenshot FILE): after a delay the window is
// grabbed to FILE as PNG, and the texts it shows go to FILE.txt, one per
// line, so a check from outside can read what the picture shows. Then the
// app exits (0 when both were written).
namespace ScreenshotCapture {

void saveWhenDrawn(QQuickWindow *window, const QString &path, std::chrono::milliseconds delay);

// The texts of the window's visible text items, top to bottom, left to right;
// items scrolled out of view, hidden or fully transparent are left out.
QStringList visibleTexts(QQuickWindow *window);

} // namespace ScreenshotCapture
