#pragma once

#include <Foundation/ActionOutcome.h>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <optional>

class QJSEngine;
class QQmlEngine;
class UserDefaults;

// The agents' permission mode ("Non-blocking Agents") as one switch: on when
// Claude Code's settings say "bypassPermissions". The status panel's switch
// calls toggle(); the start-up and the tmux setup call ensureEnabled().
//
// The first start asks the user before the files are touched (answer()): a
// yes is remembered and the start-ups and tmux setups after it turn the mode
// on; "Not now" is remembered as the switch's "off"; before an answer
// ensureEnabled() writes nothing. A yes whose record an uninstall took away
// holds no more (yesUndone()): the app forgets the answer and asks again.
// Switching off puts back what switching on changed, in both agents' files.
//
// A switch the user turned off stays off: that choice is remembered in the
// preferences, and the automatic ensureEnabled() leaves the files alone until
// the user turns the switch on again. A switch that fails keeps the state the
// files then show and says why (actionOutcome, worded when shown), for
// instance a settings file that is not valid JSON and was therefore left
// unchanged.
class AgentPermissionManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY isEnabledChanged)
    // Why the last switch failed; none after one that worked.
    Q_PROPERTY(ActionOutcome actionOutcome READ actionOutcome NOTIFY actionOutcomeChanged)

public:
    // The preference that remembers the user's "off".
    static constexpr const char *switchedOffKey = "com.quindarvel.vorlix-status.agentPermissions.switchedOff";
    // The preference that remembers the user's yes (the first start's, or the switch turned on).
    static constexpr const char *agreedKey = "com.quindarvel.vorlix-status.agentPermissions.agreed";
    // Set once the yes is in the agents' files and recorded: a record gone
    // after that was taken away by an uninstall.
    static constexpr const char *appliedKey = "com.quindarvel.vorlix-status.agentPermissions.applied";

    struct Dependencies {
        // Where the agents' files are (the user's home directory when none).
        std::optional<QString> base;
        // The preferences store (the app's isolation-aware one when null).
        UserDefaults *defaults = nullptr;
    };

    explicit AgentPermissionManager(Dependencies dependencies, QObject *parent = nullptr);
    static AgentPermissionManager *create(QQmlEngine *, QJSEngine *);

    bool isEnabled() const { return m_isEnabled; }
    const ActionOutcome &actionOutcome() const { return m_actionOutcome; }
    bool userSwitchedOff() const;
    // The folder the agents' ".claude" and ".codex" are edited in.
    QString agentFilesHome() const;
    // Whether the user has said yes or no to the mode.
    bool hasAnswer() const;

    // Flips the mode in the agents' files and remembers the user's choice.
    Q_INVOKABLE void toggle();
    // Turns the mode on once the user said yes to it, unless they switched it off.
    void ensureEnabled();
    // The user's answer to the first start's question: yes turns the mode on;
    // no is the switch's "off", and writes nothing but the preference.
    void answer(bool yes);
    // A remembered yes that was applied and whose change is no longer
    // recorded (an uninstall put the files back): it holds no more.
    bool yesUndone() const;
    // Forgets the answer (and the switch's "off"): the next start asks again.
    void forgetAnswer();

Q_SIGNALS:
    void isEnabledChanged();
    void actionOutcomeChanged();

private:
    void setEnabled(bool enabled);
    void setActionOutcome(const ActionOutcome &outcome);
    void failed(std::exception_ptr error);
    void rememberChoice(bool on);
    void rememberApplied(bool applied);
    UserDefaults &defaults() const;

    Dependencies m_deps;
    bool m_isEnabled = false;
    ActionOutcome m_actionOutcome;
};
