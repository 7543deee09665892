#pragma once

#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class AgentPermissionManager;
class LaunchAtLoginSettings;

// The first start's question, asked before the app changes the user's other
// programs: may the coding agents act without asking (the agents' permission
// mode, written into Claude Code's and Codex's own settings, for every session
// of those agents), may the app add its skills to Claude Code's skills folder,
// and may the app (and its daemon's service) start at login. Each is its own
// yes. Nothing is written before the answer; every later start applies what
// was answered, until an uninstall takes a yes's change away: then the app
// forgets the answers and asks again. The start-up of an isolated instance
// never comes here.
class FirstLaunchChoice : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app makes the one first-launch choice")
    // The question waits for an answer.
    Q_PROPERTY(bool asking READ asking NOTIFY askingChanged)
    // This copy starts at login unless the user declines (an installed copy).
    Q_PROPERTY(bool offersLaunchAtLogin READ offersLaunchAtLogin NOTIFY askingChanged)
    // What a yes changes, as the question names it: each file with the
    // settings it gets (the agents' own keys and values, shown as they are).
    Q_PROPERTY(QStringList agentChanges READ agentChanges CONSTANT)
    // The skills a yes adds: the folder and the skills' names, as they are.
    Q_PROPERTY(QString skillsChange READ skillsChange CONSTANT)
    Q_PROPERTY(QString autostartPath READ autostartPath CONSTANT)

public:
    FirstLaunchChoice(AgentPermissionManager &permissions, LaunchAtLoginSettings &launchAtLogin,
                      QObject *parent = nullptr);

    bool asking() const { return m_asking; }
    bool offersLaunchAtLogin() const { return m_offersLaunchAtLogin; }
    QString claudeSettingsPath() const;
    QString codexConfigPath() const;
    QStringList agentChanges() const;
    QString skillsChange() const;
    QString autostartPath() const;

    // The start-up's host set-up: the permission mode and the login item as
    // answered before, or, before any answer, the question.
    void applyAtStartUp(const QProcessEnvironment &environment, const QString &home);
    // The answer: whether the agents act without asking, whether the skills
    // go into Claude Code's folder, and whether the app starts at login
    // (where that is offered), each on its own. "Not now" to all three
    // changes nothing outside the app.
    Q_INVOKABLE void answer(bool agentsActWithoutAsking, bool addSkills, bool startAtLogin);
    // The answers are forgotten (an uninstall took their changes away): the
    // next start asks again.
    void forgetAnswers();

Q_SIGNALS:
    void askingChanged();
    // The user's yes to the skills.
    void skillsAccepted();
    void answersForgotten();

private:
    void applyLaunchPolicy();

    AgentPermissionManager &m_permissions;
    LaunchAtLoginSettings &m_launchAtLogin;
    QProcessEnvironment m_environment;
    QString m_home;
    bool m_asking = false;
    bool m_offersLaunchAtLogin = false;
};
