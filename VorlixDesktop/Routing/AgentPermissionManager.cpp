#include "AgentPermissionManager.h"

#include <Foundation/QmlStores.h>

#include <QJSEngine>
#include <QQmlEngine>

AgentPermissionManager::AgentPermissionManager(QObject *parent) : QObject(parent) {}


AgentPermissionManager *AgentPermissionManager::create(QQmlEngine *engine, QJSEngine *)
{
    return QmlStores::take<AgentPermissionManager>(engine);
}

void AgentPermissionManager::setEnabled(bool enabled)
{
    if (m_isEnabled == enabled)
        return;
    m_isEnabled = enabled;
    emit isEnabledChanged();
}

void AgentPermissionManager::toggle()
{
    // The agents' configuration files are not edited by this build yet, so the
    // switch keeps showing the real (unchanged) mode.
}
