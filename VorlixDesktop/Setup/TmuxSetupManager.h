#pragma once

#include "TmuxConfigInstall.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <optional>

class PackageInstaller;
class ProcessRunner;
class QJSEngine;
class QQmlEngine;

// Makes tmux ready for the agents in one user-started flow: installs tmux
// through the session's package installer when it is missing (an isolated
// instance may not; without an installer the user is told the command),
// writes the app's tmux configuration and status script (moving aside what
// they replace, so the setup can be undone), links ~/.tmux.conf to it, clones
// the plugin manager at its pinned commit, and finally asks for the agents'
// permission mode. An existing ~/.tmux.conf is left as it is. One flow at a
// time; every child process has a time limit. It publishes a one-line state
// the setup pages and the status panel show.
class TmuxSetupManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Kind kind READ kind NOTIFY stateChanged)
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    Q_PROPERTY(bool needsSetup READ needsSetup NOTIFY needsSetupChanged)
    // A setup's record is there: revert() puts the home back.
    Q_PROPERTY(bool canRevert READ canRevert NOTIFY canRevertChanged)

public:
    // NeedsPackageManager: tmux is missing and the session offers no package
    // installer the app can use.
    enum class Kind { Idle, Installing, Done, NeedsPackageManager, Failed };
    Q_ENUM(Kind)

    struct State {
        Kind kind = Kind::Idle;
        // The message's string-table key and its values ("" for Idle).
        QString messageKey;
        QVariantList messageValues;
        bool operator==(const State &) const = default;
    };

    struct Dependencies {
        // ~: the user's home directory as the process sees it.
        QString home;
        // Where the record of what a setup wrote and moved is kept.
        QString recordPath;
        std::function<std::optional<QString>()> findTmux;
        std::function<std::optional<QString>()> findGit;
        PackageInstaller *packages = nullptr;
        ProcessRunner *runner = nullptr;
        // The toolchain's repository (named in the configuration).
        QString repository;
        QString pluginManagerRepository;
        QString pluginManagerCommit;
        // The distribution's command that installs a package.
        std::function<QString(const QString &package)> installCommand;
        // Whether this instance may install packages (the isolation policy).
        std::function<bool()> mayInstallPackages;
        // Whether writing into `home` is refused: an isolated instance or a
        // test writing into the account's real home.
        std::function<bool()> homeIsOffLimits;

        // This computer's: tmux as the supervisor's preflight finds it, the
        // record in the Vorlix home, the isolation policy.
        static Dependencies standard(ProcessRunner &runner, PackageInstaller &packages);
    };

    explicit TmuxSetupManager(Dependencies dependencies, QObject *parent = nullptr);
    static TmuxSetupManager *create(QQmlEngine *engine, QJSEngine *);

    const State &state() const { return m_state; }
    Kind kind() const { return m_state.kind; }
    QString message() const;
    bool needsSetup() const { return m_needsSetup; }
    bool canRevert() const { return m_canRevert; }
    void setState(const State &state);

    // Back to idle (the "Try Again" path).
    Q_INVOKABLE void resetToIdle();
    // Looks again for tmux and the configuration file and adjusts the state.
    Q_INVOKABLE void refresh();
    // Starts the flow; only while idle (it leaves idle at once).
    Q_INVOKABLE void setup();
    // Undoes a finished setup: removes what it wrote and puts back what it
    // moved aside. A file the user changed since stays, and the state (Done)
    // names it. Not while a flow runs.
    Q_INVOKABLE void revert();

Q_SIGNALS:
    void stateChanged();
    void needsSetupChanged();
    void canRevertChanged();
    // A full setup ended: the agents' permission mode is to be switched on.
    void permissionModeRequested();

private:
    QCoro::Task<> runSetup(bool tmuxMissing);
    QCoro::Task<bool> installTmux();
    QCoro::Task<std::optional<QString>> installPluginManager();
    void set(Kind kind, const QString &key = {}, const QVariantList &values = {});
    void setNeedsSetup(bool needsSetup);
    void updateCanRevert();

    Dependencies m_deps;
    TmuxConfigInstall m_files;
    State m_state;
    bool m_needsSetup = false;
    bool m_canRevert = false;
};
