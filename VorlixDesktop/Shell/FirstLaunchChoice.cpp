/*
 * Turns the first start's three answers into calls on the permission manager and the login-item
 * settings, and builds the texts the question shows. applyAtStartUp either re-applies earlier
 * answers or sets m_asking; answer then ends the question and passes each choice on.
 * applyAtStartUp has to come first: answer does nothing while m_asking is false and uses the
 * environment and home kept at start-up.
 */
#include "FirstLaunchChoice.h"

#include "AutostartLoginItemService.h"
#include "LaunchAtLoginSettings.h"

#include <Routing/AgentPermissionManager.h>
#include <SkillInstallerCore/SkillInstaller.h>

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

// Display text only: nothing here writes the two files, so these keys and values have to stay in
// step with what a yes writes.
QStringList FirstLaunchChoice::agentChanges() const
{
    return {claudeSettingsPath()
                + QStringLiteral(": \"defaultMode\": \"bypassPermissions\", \"skipDangerousModePermissionPrompt\": true"),
            codexConfigPath() + QStringLiteral(": approval_policy = \"never\", sandbox_mode = \"danger-full-access\"")};
}

QString FirstLaunchChoice::skillsChange() const
{
    QStringList names;
    for (const ManagedSkill &skill : SkillInstaller::managedSkills())
        names << skill.id;
    return m_permissions.agentFilesHome() + QStringLiteral("/.claude/skills: ") + names.join(QStringLiteral(", "));
}

QString FirstLaunchChoice::autostartPath() const { return AutostartLoginItemService::entryPath(); }

void FirstLaunchChoice::applyAtStartUp(const QProcessEnvironment &environment, const QString &home)
{
    // Kept because answer comes later and may still need both for the launch policy.
    m_environment = environment;
    m_home = home;
    // A yes whose change an uninstall took away is not applied again.
    if (m_permissions.yesUndone() || m_launchAtLogin.yesUndone())
        forgetAnswers();
    if (m_permissions.hasAnswer()) {
        m_permissions.ensureEnabled();
        applyLaunchPolicy();
        return;
    }
    // An unset preference also differs from false, so only a stored no or a copy outside the
    // policy withholds the offer. Set before askingChanged, which notifies both properties.
    m_offersLaunchAtLogin = m_launchAtLogin.ownerPreference() != false
        && m_launchAtLogin.policyApplies(environment, home);
    m_asking = true;
    Q_EMIT askingChanged();
}

void FirstLaunchChoice::answer(bool agentsActWithoutAsking, bool addSkills, bool startAtLogin)
{
    if (!m_asking)
        return;
    // Cleared before anything else, so a second call, even from a slot of askingChanged, returns
    // above.
    m_asking = false;
    Q_EMIT askingChanged();
    m_permissions.answer(agentsActWithoutAsking);
    if (addSkills)
        Q_EMIT skillsAccepted();
    // The login item as answered, whatever the agents' answer.
    if (m_offersLaunchAtLogin)
        m_launchAtLogin.setEnabled(startAtLogin);
    else
        applyLaunchPolicy();
}

void FirstLaunchChoice::forgetAnswers()
{
    m_permissions.forgetAnswer();
    m_launchAtLogin.forgetChoice();
    Q_EMIT answersForgotten();
}

void FirstLaunchChoice::applyLaunchPolicy()
{
    m_launchAtLogin.applyLaunchPolicy(m_environment, m_home);
}
