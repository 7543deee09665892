/*
 * Passes posts on to observers through one signal on a single instance that C++ and QML share.
 */
#include "AppSignalBus.h"

AppSignalBus::AppSignalBus(QObject *parent) : QObject(parent) {}

AppSignalBus &AppSignalBus::shared()
{
    static AppSignalBus *instance = new AppSignalBus(nullptr);
    return *instance;
}

AppSignalBus *AppSignalBus::create(QQmlEngine *, QJSEngine *)
{
    AppSignalBus *bus = &shared();
    // Otherwise the QML engine would take ownership and delete the shared instance.
    QQmlEngine::setObjectOwnership(bus, QQmlEngine::CppOwnership);
    return bus;
}

void AppSignalBus::post(const QString &name, const QVariant &payload)
{
    Q_EMIT posted(name, payload);
}
