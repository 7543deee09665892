/*
 * Turns QML into images by showing it in a window and grabbing a frame, and tells when a scene's
 * animations have come to rest. Source text and URLs both go through renderComponent(), which
 * finds or makes a window for the root object and hands it to grab(). Apart from that, settling()
 * walks the visual tree and asks holdsMotion() about what each item owns, and waitUntilStill()
 * polls it. Rendering does not wait for stillness, so an image can catch an animation midway.
 */
#include "QmlRenderer.h"

#include "support/TestWait.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

namespace QmlRenderer {

namespace {

QImage renderComponent(QQmlComponent &component, QSize size, QString *error, const QVariantMap &props)
{
    if (component.isError()) {
        if (error)
            *error = component.errorString();
        return {};
    }
    std::unique_ptr<QObject> object(component.createWithInitialProperties(props));
    if (!object) {
        if (error)
            *error = component.errorString();
        return {};
    }
    // A root that is a window is shown as it is; a plain item needs the window made for it below.
    if (auto *window = qobject_cast<QQuickWindow *>(object.get())) {
        window->resize(size);
        window->show();
        return grab(window);
    }
    auto *item = qobject_cast<QQuickItem *>(object.get());
    if (!item) {
        if (error)
            *error = QStringLiteral("The root object is neither an Item nor a Window");
        return {};
    }
    QQuickWindow window;
    window.resize(size);
    item->setParentItem(window.contentItem());
    item->setSize(QSizeF(size));
    window.show();
    QImage image = grab(&window);
    // `window` is declared after `object` and so destroyed before it; the item leaves the content
    // item first.
    item->setParentItem(nullptr);
    return image;
}

} // namespace

QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (root->objectName() == name)
        return root;
    // Depth first in childItems() order, so of several items with the same name the first one met
    // is returned.
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

QImage grab(QQuickWindow *window)
{
    if (!QTest::qWaitForWindowExposed(window, 5000))
        return {};
    // The spy exists before update() asks for a frame, so the swap cannot be missed. If none comes
    // within 2 s, the window is grabbed all the same.
    QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
    window->update();
    swapped.wait(2000);
    return window->grabWindow();
}

namespace {

bool moving(const QObject *object)
{
    // A transition's animations do not say they run; a Behavior is judged by its property.
    if (object->inherits("QQuickTransition"))
        return object->property("running").toBool();
    if (object->inherits("QQuickBehavior")) {
        // With a target of 100 and a property that reads 40, the Behavior is moving; once the
        // property reads 100, it is not.
        const QVariant target = object->property("targetValue");
        const QQmlProperty property = object->property("targetProperty").value<QQmlProperty>();
        return object->property("enabled").toBool() && target.isValid() && property.isValid() && property.read() != target;
    }
    // An endless animation has a negative loop count, so it never counts as moving.
    return object->inherits("QQuickAbstractAnimation") && object->property("running").toBool()
        && object->property("loops").toInt() > 0;
}

// What `object` holds besides items (Behaviors, transitions, animations).
bool holdsMotion(const QObject *object)
{
    // Child items are passed over because settling() reaches them through childItems(). The
    // recursion finds animations nested in other non-item objects.
    const QObjectList &children = object->children();
    return std::any_of(children.cbegin(), children.cend(), [](const QObject *child) {
        return !qobject_cast<const QQuickItem *>(child) && (moving(child) || holdsMotion(child));
    });
}

} // namespace

bool settling(QQuickItem *root)
{
    // Items are walked as they are drawn: a view's delegates and a loaded
    // page need not be their parent item's children as objects.
    if (holdsMotion(root))
        return true;
    const QList<QQuickItem *> items = root->childItems();
    return std::any_of(items.cbegin(), items.cend(), [](QQuickItem *item) { return settling(item); });
}

bool waitUntilStill(QQuickWindow *window, int timeoutMs)
{
    return TestWait::until([window] { return !settling(window->contentItem()); }, timeoutMs);
}

QImage renderSource(QQmlEngine &engine, const QByteArray &qml, QSize size, QString *error,
                    const QVariantMap &initialProperties)
{
    QQmlComponent component(&engine);
    // The URL names no real file; it is the base against which relative paths in the text resolve.
    component.setData(qml, QUrl(QStringLiteral("qrc:/render.qml")));
    return renderComponent(component, size, error, initialProperties);
}

QImage renderUrl(QQmlEngine &engine, const QUrl &url, QSize size, QString *error,
                 const QVariantMap &initialProperties)
{
    QQmlComponent component(&engine, url);
    return renderComponent(component, size, error, initialProperties);
}

QString testOutputFolder()
{
    QString folder = qEnvironmentVariable("VORLIX_TEST_OUTPUT_DIR");
    if (folder.isEmpty())
        folder = QDir::tempPath() + QStringLiteral("/vorlix-test-output");
    QDir().mkpath(folder);
    return folder;
}

QString saveToTestOutput(const QImage &image, const QString &fileName)
{
    const QString path = testOutputFolder() + QLatin1Char('/') + fileName;
    image.save(path, "PNG");
    return path;
}

} // namespace QmlRenderer
