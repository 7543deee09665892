/*
 * Keeps a permission switch in step with the agents' files and with three remembered preferences.
 * The installer changes the files; the preferences record the user's agreement, their "off" and
 * whether a yes was applied. toggle() acts on the user's wish at once, while ensureEnabled() first
 * consults the preferences. Both send exceptions through failed(), which turns them into a message
 * key and reads the switch's state from the files again.
 */
#include "AgentPermissionManager.h"

#include <AgentPermissionCore/AgentPermissionInstaller.h>
#include <AgentPermissionCore/AgentSettingsError.h>
#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>
#include <Foundation/LanguageManager.h>
#include <Foundation/QmlStores.h>
#include <TrackedMutationCore/TrackedMutationError.h>

#include <QDir>
#include <QJSEngine>
#include <QQmlEngine>

// The starting state comes from the files, not from the preferences, and is assigned directly, so
// no change signal is sent for it.
AgentPermissionManager::AgentPermissionManager(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
    m_isEnabled = AgentPermissionInstaller::isEnabled(m_deps.base);
    // A failure already shown is worded again in the new language.
    LanguageManager::follow(this, [this] {
        if (!m_actionOutcome.isNone())
            Q_EMIT actionOutcomeChanged();
    });
}

AgentPermissionManager *AgentPermissionManager::create(QQmlEngine *engine, QJSEngine *)
{
    return QmlStores::take<AgentPermissionManager>(engine);
}

UserDefaults &AgentPermissionManager::defaults() const
{
    return m_deps.defaults ? *m_deps.defaults : DesktopIsolation::defaults();
}

bool AgentPermissionManager::userSwitchedOff() const
{
    return defaults().value(QString::fromLatin1(switchedOffKey), false).toBool();
}

QString AgentPermissionManager::agentFilesHome() const
{
    return m_deps.base.value_or(QDir::homePath());
}

// An "off" counts as an answer just as a yes does, so true here does not mean that the mode may be
// turned on; ensureEnabled() checks the "off" separately.
bool AgentPermissionManager::hasAnswer() const
{
    return userSwitchedOff() || defaults().value(QString::fromLatin1(agreedKey), false).toBool();
}

void AgentPermissionManager::setEnabled(bool enabled)
{
    if (m_isEnabled == enabled)
        return;
    m_isEnabled = enabled;
    Q_EMIT isEnabledChanged();
}

void AgentPermissionManager::setActionOutcome(const ActionOutcome &outcome)
{
    if (m_actionOutcome == outcome)
        return;
    m_actionOutcome = outcome;
    Q_EMIT actionOutcomeChanged();
}

// Rethrows the stored exception to sort it by type, with the specific types ahead of
// std::exception. The outcome holds a text key and its arguments rather than finished text, which
// lets it be worded again after a language change. The state is then re-read, because a failed
// change may have altered part of the files.
void AgentPermissionManager::failed(std::exception_ptr error)
{
    ActionOutcome outcome;
    try {
        std::rethrow_exception(error);
    } catch (const AgentSettingsError &e) {
        switch (e.kind()) {
        case AgentSettingsError::Kind::NotAnObject:
            outcome = ActionOutcome::failed(QStringLiteral("routing.permissions.settings_not_json"), {e.path()});
            break;
        case AgentSettingsError::Kind::NotToml:
            outcome = ActionOutcome::failed(QStringLiteral("routing.permissions.config_not_toml"), {e.path(), e.detail()});
            break;
        case AgentSettingsError::Kind::CannotPlace:
            outcome = ActionOutcome::failed(QStringLiteral("routing.permissions.config_cannot_place"), {e.path()});
            break;
        case AgentSettingsError::Kind::BackupFailed:
            outcome = ActionOutcome::failed(QStringLiteral("routing.permissions.backup_failed"), {e.path(), e.detail()});
            break;
        case AgentSettingsError::Kind::CannotPutBack:
            outcome = ActionOutcome::failed(QStringLiteral("routing.permissions.cannot_put_back"), {e.path(), e.detail()});
            break;
        case AgentSettingsError::Kind::Unreadable:
            outcome = ActionOutcome::failed(QStringLiteral("routing.permissions.file_unreadable"), {e.path(), e.detail()});
            break;
        }
    } catch (const TrackedMutationError &e) {
        outcome = ActionOutcome::failed(e.kind() == TrackedMutationError::Kind::LockTimeout
                                            ? QStringLiteral("routing.permissions.manifest_busy")
                                            : QStringLiteral("routing.permissions.manifest_invalid"));
    } catch (const std::exception &e) {
        outcome = ActionOutcome::failed(QStringLiteral("routing.permissions.failed"), {QString::fromUtf8(e.what())});
    }
    setActionOutcome(outcome);
    setEnabled(AgentPermissionInstaller::isEnabled(m_deps.base));
}

void AgentPermissionManager::toggle()
{
    // Fixed before the attempt, because failed() can change m_isEnabled and the handler still
    // needs the direction that was asked for.
    const bool turnOn = !m_isEnabled;
    try {
        if (turnOn)
            AgentPermissionInstaller::ensureEnabled(m_deps.base);
        else
            AgentPermissionInstaller::disable(m_deps.base);
    } catch (...) {
        // Must run before the comparison below, which relies on the state it has just re-read. If
        // turning on fails and the files still say off, no choice is stored.
        failed(std::current_exception());
        // What the files now say is the user's choice, as far as it went.
        if (m_isEnabled == turnOn)
            rememberChoice(turnOn);
        return;
    }
    rememberChoice(turnOn);
    rememberApplied(turnOn);
    setActionOutcome({});
    setEnabled(turnOn);
}

void AgentPermissionManager::rememberApplied(bool applied)
{
    if (applied)
        defaults().setValue(QString::fromLatin1(appliedKey), true);
    else
        defaults().remove(QString::fromLatin1(appliedKey));
}

// Turning off leaves the earlier agreement in place, so readers of that key must check the "off"
// as well, as yesUndone() does.
void AgentPermissionManager::rememberChoice(bool on)
{
    // An "off" holds across launches; turning the switch on again forgets it.
    if (on) {
        defaults().remove(QString::fromLatin1(switchedOffKey));
        defaults().setValue(QString::fromLatin1(agreedKey), true);
    } else {
        defaults().setValue(QString::fromLatin1(switchedOffKey), true);
    }
}

// Needs both an agreement and the applied mark: a yes whose write failed was never recorded, and
// without the mark it would look like one that had been undone.
bool AgentPermissionManager::yesUndone() const
{
    if (!defaults().value(QString::fromLatin1(agreedKey), false).toBool()
        || !defaults().value(QString::fromLatin1(appliedKey), false).toBool() || userSwitchedOff())
        return false;
    try {
        return !AgentPermissionInstaller::isRecorded(m_deps.base);
    } catch (const std::exception &) {
        // A manifest that cannot be read takes no answer away.
        return false;
    }
}

void AgentPermissionManager::forgetAnswer()
{
    // With the agreement and the "off" both gone, hasAnswer() is false and ensureEnabled() leaves
    // the files alone until a new answer. The files themselves are not changed here; the switch
    // just shows what they say.
    defaults().remove(QString::fromLatin1(agreedKey));
    defaults().remove(QString::fromLatin1(appliedKey));
    defaults().remove(QString::fromLatin1(switchedOffKey));
    setActionOutcome({});
    setEnabled(AgentPermissionInstaller::isEnabled(m_deps.base));
}

void AgentPermissionManager::answer(bool yes)
{
    // Stored before ensureEnabled() runs, since that reads the preferences and would return early
    // without the yes. A yes therefore stays remembered even if writing the files fails, and a
    // later call tries again.
    rememberChoice(yes);
    if (yes)
        ensureEnabled();
    else
        setEnabled(AgentPermissionInstaller::isEnabled(m_deps.base));
}

void AgentPermissionManager::ensureEnabled()
{
    // Before the user's yes (or after their "off") the files stay as they are.
    if (!hasAnswer() || userSwitchedOff()) {
        setEnabled(AgentPermissionInstaller::isEnabled(m_deps.base));
        return;
    }
    try {
        AgentPermissionInstaller::ensureEnabled(m_deps.base);
    } catch (...) {
        failed(std::current_exception());
        return;
    }
    // Reached only when the installer did not throw, so the applied mark never stands for a failed
    // attempt made here.
    rememberApplied(true);
    setActionOutcome({});
    setEnabled(true);
}
