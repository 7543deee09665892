#include "QmlRenderer.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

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
    item->setParentItem(nullptr);
    return image;
}

} // namespace

QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (root->objectName() == name)
        return root;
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
    QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
    window->update();
    swapped.wait(2000);
    return window->grabWindow();
}

QImage renderSource(QQmlEngine &engine, const QByteArray &qml, QSize size, QString *error,
                    const QVariantMap &initialProperties)
{
    QQmlComponent component(&engine);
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
