#pragma once

#include <QImage>
#include <QString>
#include <QUrl>
#include <QVariantMap>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

// Renders QML offscreen into an image, for screenshot tests and review material.
namespace QmlRenderer {

// Loads `qml` (source text) or `url` into a window of the given size, waits
// until it has been drawn and grabs it. `error` receives QML errors, if any.
QImage renderSource(QQmlEngine &engine, const QByteArray &qml, QSize size, QString *error = nullptr,
                    const QVariantMap &initialProperties = {});
QImage renderUrl(QQmlEngine &engine, const QUrl &url, QSize size, QString *error = nullptr,
                 const QVariantMap &initialProperties = {});

// Grabs an already shown window once its next frame is drawn.
QImage grab(QQuickWindow *window);

// Whether something under `root` is still on its way to how it ends: an
// animation that ends, a transition, a Behavior's property short of its target.
// Spinners and pulses loop on and are not waited for.
bool settling(QQuickItem *root);

// Waits, up to `timeoutMs`, until nothing in `window` is settling; whether it stilled.
bool waitUntilStill(QQuickWindow *window, int timeoutMs);

// The item named `name` in the visual tree under `root` (which holds items
// that other objects own), or null.
QQuickItem *findItem(QQuickItem *root, const QString &name);

// $VORLIX_TEST_OUTPUT_DIR (or a folder in the temp folder), made if missing:
// what a test leaves for whoever reads its failure.
QString testOutputFolder();

// Writes `image` as PNG into the test output folder and returns the file's path.
QString saveToTestOutput(const QImage &image, const QString &fileName);

} // namespace QmlRenderer
