#pragma once

// The real app as a user starts it, for end-to-end tests: the test's temporary
// home (TempHome) with the reference daemon's tool installed as
// "$VORLIX_HOME/bin/vorlix" and its daemon running, the relay peer on
// 127.0.0.1 as the app's relay (through the relay build settings), and the
// built `VorlixDesktop` binary started as an isolated instance with a bound.
// Every process writes its output to a log file in the temporary folder;
// report() gathers them for a failing check. Everything started here is ended
// when the rig goes.

#include <relay/RelayPeer.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TempHome;

class RealAppRig {
public:
    RealAppRig();
    ~RealAppRig();
    RealAppRig(const RealAppRig &) = delete;
    RealAppRig &operator=(const RealAppRig &) = delete;

    // --- the reference daemon and its tool --------------------------------------
    // Installs the tool and starts `vorlix daemon run`; true once its control
    // socket exists (bounded).
    bool startDaemon();
    // Stops the daemon (its tmux server and panes stay); startDaemon() starts it again.
    void stopDaemon();
    // Pairs the daemon as a QR token would (its token stored, the relay peer
    // as its relay): `daemon status` then says "paired : yes".
    bool pairDaemon();
    std::optional<qint64> daemonPid() const;
    QString vorlixHome() const;
    // The daemon's log (its standard error) and the tool's command log.
    QString daemonLog() const;
    QString toolLog() const;

    // --- the relay peer ---------------------------------------------------------
    RelayPeer &relay() { return m_relay; }

    // --- the app ------------------------------------------------------------------
    // The environment the app starts with (isolated instance, offscreen).
    QProcessEnvironment &appEnvironment() { return m_appEnvironment; }
    // A program (with its arguments) the app is started through, the app's
    // command line appended: it must end by executing the app, so the app
    // keeps its process id (a namespace tool, for example). Empty: none.
    void setAppLauncher(const QStringList &launcher) { m_appLauncher = launcher; }
    // The app as the copy a user installed (the AppImage at
    // ~/Applications/VorlixDesktop.AppImage, as its own variable says): a
    // normal instance on the test's home instead of an isolated one. A
    // development build run from elsewhere keeps a home of its own. The first
    // start's question counts as answered yes.
    void runAsInstalledCopy();
    // The app and the daemon's tool to start: the built ones unless set (an
    // installed copy, for example).
    void setPrograms(const QString &app, const QString &daemon)
    {
        m_appProgram = app;
        m_daemonProgram = daemon;
    }
    // Starts the app; false when it did not start.
    bool startApp(const QStringList &arguments = {});
    // Stores that this installation's first launch already happened, so the
    // app does not move the window to sign-in and Setup shortly after it
    // shows (for tests of other pages, which would race that move).
    void markFirstLaunchDone();
    // Stores one preference where the app reads its preferences.
    void setPreference(const QString &key, const QVariant &value);
    // Starts one more copy of the app on the same home (its output goes to
    // its own log) and waits for it to end: its exit status, or none when it
    // was still running after `bound` (it is ended then).
    std::optional<int> runAnotherApp(const QStringList &arguments, std::chrono::milliseconds bound);
    // Starts one more copy of the app on the same home without waiting for
    // it (its output goes to its own log); the rig ends it when it goes.
    QProcess &startAnotherApp(const QStringList &arguments = {});
    qint64 appPid() const;
    bool appRunning() const;
    // Waits for the app to end on its own: its exit status, or none.
    std::optional<int> waitForAppExit(std::chrono::milliseconds bound);
    // Asks the app to end (SIGTERM), then kills it after a bound.
    void stopApp();
    QString appLog() const;
    // The app's diagnostic log.
    QString diagnosticLog() const;

    // Runs the event loop (the relay peer answers meanwhile) until the
    // condition holds or the bound passes.
    static bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds bound);

    // tmux against the daemon's private server, bounded; its output, or "" on failure.
    QString tmux(const QStringList &arguments) const;
    // A new 80x24 session whose one window bears its name, running `command`
    // (a shell when empty); its pane id, or "" on failure.
    QString newSession(const QString &name, const QStringList &command = {}) const;

    // A file's text, or "" when it cannot be read.
    static QString readText(const QString &path);
    // Every log, for a failing check's message: written whole to the test's
    // error output, as the message itself is cut at 1,024 characters.
    QString report() const;
    // Writes `text` whole to the error output under `title`; a line that says so.
    static QString printedInFull(const QString &title, const QString &text);
    QString path(const QString &relative) const;

private:
    QStringList m_appLauncher;
    QString m_appProgram;
    QString m_daemonProgram;
    void startLogged(QProcess &process, const QString &program, const QStringList &arguments,
                     const QProcessEnvironment &environment, const QString &logName);
    static void endProcess(QProcess &process);

    TempHome &m_home;
    RelayPeer m_relay;
    QProcessEnvironment m_appEnvironment;
    QProcess m_daemon;
    QProcess m_app;
    std::vector<std::unique_ptr<QProcess>> m_otherApps;
    int m_appStarts = 0;
};
