#include "AgentPermissionManager.h"

#include <QJSEngine>
#include <QQmlEngine>

AgentPermissionManager::AgentPermissionManager(QObject *parent) : QObject(parent) {}

AgentPermissionManager &AgentPermissionManager::shared()
{
    static AgentPermissionManager *instance = new AgentPermissionManager(nullptr);
    return *instance;
}

AgentPermissionManager *AgentPermissionManager::create(QQmlEngine *, QJSEngine *)
{
    AgentPermissionManager *instance = &shared();
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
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
