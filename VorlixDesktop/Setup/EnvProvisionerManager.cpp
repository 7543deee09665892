#include "EnvProvisionerManager.h"

#include <QJSEngine>
#include <QQmlEngine>

EnvProvisionerManager::EnvProvisionerManager(QObject *parent) : QObject(parent) {}

EnvProvisionerManager &EnvProvisionerManager::shared()
{
    static EnvProvisionerManager *instance = new EnvProvisionerManager(nullptr);
    return *instance;
}

EnvProvisionerManager *EnvProvisionerManager::create(QQmlEngine *, QJSEngine *)
{
    EnvProvisionerManager *instance = &shared();
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}
