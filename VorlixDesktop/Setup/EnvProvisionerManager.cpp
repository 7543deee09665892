#include "EnvProvisionerManager.h"

#include <Foundation/QmlStores.h>

#include <QJSEngine>
#include <QQmlEngine>

EnvProvisionerManager::EnvProvisionerManager(QObject *parent) : QObject(parent) {}


EnvProvisionerManager *EnvProvisionerManager::create(QQmlEngine *engine, QJSEngine *)
{
    return QmlStores::take<EnvProvisionerManager>(engine);
}
