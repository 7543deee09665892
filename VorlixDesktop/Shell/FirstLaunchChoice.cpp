#include "FirstLaunchChoice.h"

#include "AutostartLoginItemService.h"
#include "LaunchAtLoginSettings.h"

#include <Routing/AgentPermissionManager.h>

FirstLaunchChoice::FirstLaunchChoice(AgentPermissionManager &permissions, LaunchAtLoginSettings &launchAtLogin,
                                     QObject *parent)
    : QObject(parent), m_permissions(permissions), m_launchAtLogin(launchAtLogin)
{
}

QString FirstLaunchChoice::claudeSettingsPath() const
{
    return m_permissions.agentFilesHome() + QStringLiteral("/.claude/settings.json");
}

QString FirstLaunchChoice::codexConfigPath() const
{
    return m_permissions.agentFilesHome() + QStringLiteral("/.codex/config.toml");
}

QStringList FirstLaunchChoice::agentChanges() const
{
    return {claudeSettingsPath()
                + QStringLiteral(": \"defaultMode\": \"bypassPermissions\", \"skipDangerousModePermissionPrompt\": true"),
            codexConfigPath() + QStringLiteral(": approval_policy = \"never\", sandbox_mode = \"danger-full-access\"")};
}

QString FirstLaunchChoice::autostartPath() const { return AutostartLoginItemService::entryPath(); }

void FirstLaunchChoice::applyAtStartUp(const QProcessEnvironment &environment, const QString &home)
{
    m_environment = environment;
    m_home = home;
    if (m_permissions.hasAnswer()) {
        m_permissions.ensureEnabled();
        applyLaunchPolicy();
        return;
    }
    m_offersLaunchAtLogin = m_launchAtLogin.ownerPreference() != false
        && m_launchAtLogin.policyApplies(environment, home);
    m_asking = true;
    Q_EMIT askingChanged();
}

void FirstLaunchChoice::answer(bool agentsActWithoutAsking, bool startAtLogin)
{
    if (!m_asking)
        return;
    m_asking = false;
    Q_EMIT askingChanged();
    m_permissions.answer(agentsActWithoutAsking);
    // "Not now" changes nothing outside the app: no login item either.
    if (m_offersLaunchAtLogin && !(agentsActWithoutAsking && startAtLogin))
        m_launchAtLogin.setEnabled(false);
    else
        applyLaunchPolicy();
}

void FirstLaunchChoice::applyLaunchPolicy()
{
    m_launchAtLogin.applyLaunchPolicy(m_environment, m_home);
}
