/*
 * Runs the app, the daemon's tool and tmux as child processes on one temporary home, with the
 * relay peer living in the test's own process. The shared state is m_appEnvironment: the
 * constructor fills it, tests may change it, and a change reaches only processes started
 * afterwards. startDaemon() installs the tool that pairDaemon() and stopDaemon() then run, so it
 * comes first. Long waits go through waitUntil(), which keeps the event loop turning so that the
 * relay can answer and process states stay current.
 */
#include "RealAppRig.h"

#include "support/QmlRenderer.h"
#include "support/TempHome.h"
#include "support/TestTime.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QThread>

#include <csignal>
#include <cstdio>

namespace {

constexpr std::chrono::milliseconds daemonStartBound{15000};
// Waits for a process to start pass through TestTime::startUp(); waits for one to end use this
// value as it stands.
constexpr std::chrono::milliseconds processEndBound{5000};

// Ends the test at once without a home, because m_home is a reference and must be bound in the
// initializer list. The home has to outlive the rig: the destructor still reads paths from it.
TempHome &currentHome()
{
    TempHome *home = TempHome::current();
    if (!home)
        qFatal("RealAppRig needs the test's temporary home");
    return *home;
}

} // namespace

RealAppRig::RealAppRig()
    : m_appProgram(QStringLiteral(VORLIX_APP_BIN)), m_daemonProgram(QStringLiteral(VORLIX_DAEMON_BIN)),
      m_home(currentHome())
{
    if (!m_relay.start())
        qFatal("RealAppRig: the relay peer could not listen");
    const QString relay = m_relay.baseUrl().toString();
    // The app's relay is the peer: both built-in relays point at it.
    m_appEnvironment = QProcessEnvironment::systemEnvironment();
    // The environment is a snapshot: variables the test sets in its own process after this point,
    // HOME included, do not reach the app.
    m_appEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_appEnvironment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    m_appEnvironment.insert(QStringLiteral("VORLIX_DESKTOP_ISOLATED"), QStringLiteral("1"));
    m_appEnvironment.insert(QStringLiteral("VORLIX_HOME"), m_home.vorlixHome());
    m_appEnvironment.insert(QStringLiteral("VORLIX_DESKTOP_STATE_DIR"), path(QStringLiteral("desktop-state")));
    m_appEnvironment.insert(QStringLiteral("VORLIX_RELAY_GLOBAL_BASE"), relay);
    m_appEnvironment.insert(QStringLiteral("VORLIX_RELAY_CHINA_BASE"), relay);
    // Without these the app cannot find the display or session bus of whoever runs the tests. A
    // test that needs its own puts it back through appEnvironment() before startApp().
    m_appEnvironment.remove(QStringLiteral("DISPLAY"));
    m_appEnvironment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    m_appEnvironment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    QDir().mkpath(path(QStringLiteral("desktop-state")));
    // QProcess creates a log file but not its folder, so startLogged() depends on this one being
    // there.
    QDir().mkpath(path(QStringLiteral("logs")));
}

// Ending processes here still runs the event loop, which works because the members, the relay peer
// included, live until this body is done. The tmux server goes last, as stopDaemon() leaves it
// running.
RealAppRig::~RealAppRig()
{
    stopApp();
    // A crash record leaves with the temporary home: kept beside the test's output.
    const QDir reports(m_home.vorlixHome() + QStringLiteral("/logs/DiagnosticReports"));
    for (const QString &record : reports.entryList({QStringLiteral("*.ips")}, QDir::Files)) {
        const QString kept = QmlRenderer::testOutputFolder() + QLatin1Char('/') + record;
        // QFile::copy() does not overwrite, so a record of the same name already in the output
        // folder stays as it is and nothing is reported for this one.
        if (QFile::copy(reports.filePath(record), kept))
            qWarning().noquote() << "crash record kept:" << kept;
    }
    for (const std::unique_ptr<QProcess> &other : m_otherApps)
        endProcess(*other);
    if (m_daemon.state() != QProcess::NotRunning)
        stopDaemon();
    // The daemon's private tmux server.
    tmux({QStringLiteral("kill-server")});
}

// Blocks without running the event loop, and the client inherits the test's own environment, not
// m_appEnvironment. An empty result can mean a timeout, a failing command or a command that
// printed nothing.
QString RealAppRig::tmux(const QStringList &arguments) const
{
    QProcess process;
    // The explicit socket keeps these commands, kill-server above all, away from any tmux server
    // the user of this machine has running.
    process.start(QStringLiteral("tmux"),
                  QStringList{QStringLiteral("-S"), m_home.vorlixHome() + QStringLiteral("/daemon/tmux.sock")} + arguments);
    if (!process.waitForFinished(int(processEndBound.count()))) {
        endProcess(process);
        return {};
    }
    process.readAllStandardError();
    return process.exitCode() == 0 ? QString::fromUtf8(process.readAllStandardOutput()).trimmed() : QString();
}

QString RealAppRig::newSession(const QString &name, const QStringList &command) const
{
    // The session starts detached, as there is no terminal to attach. -P with -F makes tmux print
    // just the pane id, such as "%3", and tmux() trims the line end. The command goes last because
    // tmux takes what follows its options as the command to run.
    return tmux(QStringList{QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-x"), QStringLiteral("80"),
                            QStringLiteral("-y"), QStringLiteral("24"), QStringLiteral("-s"), name, QStringLiteral("-n"), name,
                            QStringLiteral("-P"), QStringLiteral("-F"), QStringLiteral("#{pane_id}")}
                + command);
}

QString RealAppRig::path(const QString &relative) const { return m_home.path(relative); }
QString RealAppRig::vorlixHome() const { return m_home.vorlixHome(); }

bool RealAppRig::startDaemon()
{
    const QString bin = m_home.vorlixHome() + QStringLiteral("/bin/vorlix");
    QDir().mkpath(QFileInfo(bin).absolutePath());
    // QFile::copy() fails on an existing target, so without this a second startDaemon() after a
    // stop would return false.
    QFile::remove(bin);
    if (!QFile::copy(m_daemonProgram, bin)
        || !QFile::setPermissions(bin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;
    startLogged(m_daemon, bin, {QStringLiteral("daemon"), QStringLiteral("run")}, m_appEnvironment,
                QStringLiteral("daemon-run.log"));
    if (!m_daemon.waitForStarted(int(TestTime::startUp(processEndBound).count())))
        return false;
    const QString socket = m_home.vorlixHome() + QStringLiteral("/daemon/control.sock");
    // The wait ends on the socket or on the daemon's exit, so a daemon that dies early does not
    // cost the whole bound. The state check after it tells the two apart.
    return waitUntil([&] { return QFileInfo::exists(socket) || m_daemon.state() == QProcess::NotRunning; },
                     TestTime::startUp(daemonStartBound))
        && m_daemon.state() == QProcess::Running;
}

void RealAppRig::stopDaemon()
{
    // The tool stops whatever serves this home (a service the app installed
    // included), then the daemon we started ends.
    QProcess stop;
    // With the app's environment the tool looks for the daemon in the same home as the app does.
    stop.setProcessEnvironment(m_appEnvironment);
    stop.setStandardOutputFile(QProcess::nullDevice());
    stop.setStandardErrorFile(QProcess::nullDevice());
    stop.start(m_home.vorlixHome() + QStringLiteral("/bin/vorlix"), {QStringLiteral("daemon"), QStringLiteral("stop")});
    if (!stop.waitForFinished(int(processEndBound.count())))
        endProcess(stop);
    // Runs whatever the tool answered: its exit code is not read, and a daemon still up after it
    // gets the signals from endProcess().
    endProcess(m_daemon);
}

bool RealAppRig::pairDaemon()
{
    QProcess pair;
    // A copy, so that the token reaches this one command and not the app or a daemon started
    // later.
    QProcessEnvironment environment = m_appEnvironment;
    environment.insert(QStringLiteral("VORLIX_DAEMON_TOKEN"), QStringLiteral("e2e-daemon-token"));
    startLogged(pair, m_home.vorlixHome() + QStringLiteral("/bin/vorlix"),
                {QStringLiteral("daemon"), QStringLiteral("apply-qr-token"), QStringLiteral("--relay-url"),
                 m_relay.baseUrl().toString()},
                environment, QStringLiteral("pair.log"));
    // waitUntil() and not waitForFinished(): a blocking wait would keep the relay peer from
    // answering if the tool calls it.
    const bool ended = waitUntil([&] { return pair.state() == QProcess::NotRunning; }, processEndBound);
    if (!ended)
        endProcess(pair);
    return ended && pair.exitStatus() == QProcess::NormalExit && pair.exitCode() == 0;
}

std::optional<qint64> RealAppRig::daemonPid() const
{
    // QProcess gives 0 as the id of a process that is not running; the empty optional keeps a
    // caller from using that as a real one.
    if (m_daemon.state() != QProcess::Running)
        return std::nullopt;
    return m_daemon.processId();
}

QString RealAppRig::daemonLog() const
{
    // Ours, and the service's when the app (re)started the daemon itself.
    return readText(path(QStringLiteral("logs/daemon-run.log")))
        + readText(m_home.vorlixHome() + QStringLiteral("/daemon/daemon.log"));
}

QString RealAppRig::toolLog() const { return readText(m_home.vorlixHome() + QStringLiteral("/daemon/tool.log")); }

bool RealAppRig::startApp(const QStringList &arguments)
{
    ++m_appStarts;
    // With a launcher of {"nice", "-n", "5"} the program is "nice" and its arguments are "-n",
    // "5", the app's path, then the app's own arguments.
    if (m_appLauncher.isEmpty())
        startLogged(m_app, m_appProgram, arguments, m_appEnvironment, QStringLiteral("app.log"));
    else
        startLogged(m_app, m_appLauncher.constFirst(),
                    m_appLauncher.mid(1) + QStringList{m_appProgram} + arguments, m_appEnvironment,
                    QStringLiteral("app.log"));
    return m_app.waitForStarted(int(TestTime::startUp(processEndBound).count()));
}

void RealAppRig::markFirstLaunchDone()
{
    setPreference(QStringLiteral("com.quindarvel.vorlix-status.firstLaunchPairPromptShown"), true);
}

void RealAppRig::setPreference(const QString &key, const QVariant &value)
{
    // An isolated instance keeps its preferences in its state folder; a
    // normal one in the configuration home.
    QString folder = m_appEnvironment.value(QStringLiteral("VORLIX_DESKTOP_STATE_DIR"));
    // The folder follows the environment as it is now, so call this after runAsInstalledCopy() if
    // that is used. With HOME=/tmp/h, no XDG_CONFIG_HOME and no isolation, the file is
    // /tmp/h/.config/VorlixDesktop/preferences.ini.
    if (!m_appEnvironment.contains(QStringLiteral("VORLIX_DESKTOP_ISOLATED")) || folder.isEmpty()) {
        const QString configHome = m_appEnvironment.value(QStringLiteral("XDG_CONFIG_HOME"));
        folder = (configHome.isEmpty() ? m_appEnvironment.value(QStringLiteral("HOME")) + QStringLiteral("/.config")
                                       : configHome)
            + QStringLiteral("/VorlixDesktop");
    }
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString file = folder + QStringLiteral("/preferences.ini");
    {
        // The scope matters: QSettings writes the file at the latest in its destructor, and the
        // permissions below can only be set on a file that exists.
        QSettings preferences(file, QSettings::IniFormat);
        preferences.setValue(key, value);
    }
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

std::optional<int> RealAppRig::runAnotherApp(const QStringList &arguments, std::chrono::milliseconds bound)
{
    QProcess other;
    // The number comes from the counter startApp() also raises: after one startApp() this copy
    // writes app-2.log. The launcher is not used here.
    startLogged(other, m_appProgram, arguments, m_appEnvironment,
                QStringLiteral("app-%1.log").arg(++m_appStarts));
    const bool ended = waitUntil([&] { return other.state() == QProcess::NotRunning; }, bound);
    if (!ended) {
        endProcess(other);
        return std::nullopt;
    }
    // A crash gives none as well, so a caller cannot tell it from a copy that outlived the bound.
    return other.exitStatus() == QProcess::NormalExit ? std::optional<int>(other.exitCode()) : std::nullopt;
}

QProcess &RealAppRig::startAnotherApp(const QStringList &arguments)
{
    // Held by pointer so that the returned reference stays valid when the vector grows with
    // further copies.
    QProcess &other = *m_otherApps.emplace_back(std::make_unique<QProcess>());
    startLogged(other, m_appProgram, arguments, m_appEnvironment, QStringLiteral("app-%1.log").arg(++m_appStarts));
    other.waitForStarted(int(TestTime::startUp(processEndBound).count()));
    return other;
}

qint64 RealAppRig::appPid() const { return m_app.processId(); }
// The state is what QProcess last learned: an app that has just ended can still count as running
// until the event loop turns, as it does in waitUntil().
bool RealAppRig::appRunning() const { return m_app.state() == QProcess::Running; }

std::optional<int> RealAppRig::waitForAppExit(std::chrono::milliseconds bound)
{
    // On a timeout the app is left running, unlike in runAnotherApp(). A crash also gives none.
    if (!waitUntil([&] { return m_app.state() == QProcess::NotRunning; }, bound))
        return std::nullopt;
    return m_app.exitStatus() == QProcess::NormalExit ? std::optional<int>(m_app.exitCode()) : std::nullopt;
}

void RealAppRig::stopApp() { endProcess(m_app); }

void RealAppRig::runAsInstalledCopy()
{
    // Must come before setPreference() below, which would otherwise store the answer in the
    // isolated state folder. A daemon already started keeps the VORLIX_HOME it was given.
    for (const char *isolation : {"VORLIX_DESKTOP_ISOLATED", "VORLIX_DESKTOP_STATE_DIR", "VORLIX_HOME"})
        m_appEnvironment.remove(QLatin1String(isolation));
    m_appEnvironment.insert(QStringLiteral("APPIMAGE"),
                            m_appEnvironment.value(QStringLiteral("HOME")) + QStringLiteral("/Applications/VorlixDesktop.AppImage"));
    // The first start's question was answered yes: the paths of the other
    // pages run in the app as it is after it, not under the question.
    setPreference(QStringLiteral("com.quindarvel.vorlix-status.agentPermissions.agreed"), true);
}

QString RealAppRig::appLog() const
{
    QString all;
    for (int start = 1; start <= m_appStarts; ++start) {
        const QString name = start == 1 ? QStringLiteral("logs/app.log") : QStringLiteral("logs/app-%1.log").arg(start);
        all += QStringLiteral("--- start %1\n").arg(start) + readText(path(name));
    }
    return all;
}

QString RealAppRig::diagnosticLog() const
{
    return readText(m_home.vorlixHome() + QStringLiteral("/logs/zav-diag.log"));
}

bool RealAppRig::waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds bound)
{
    QDeadlineTimer deadline(bound);
    // The condition is tested before the deadline, so it is checked at least once even with a zero
    // bound, and once more after the last sleep. It runs many times and other event handlers run
    // between, so it should bear repetition.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // processEvents() returns early when nothing is pending; the sleep keeps the loop from
        // spinning.
        QThread::msleep(20);
    }
    return true;
}

QString RealAppRig::report() const
{
    // The end of each log is kept, where a failure usually shows. daemonLog() joins two files, so
    // a service log of 3000 characters or more pushes the daemon's own output out.
    return printedInFull(QStringLiteral("logs"), QStringLiteral("=== app\n") + appLog().right(6000)
                                                     + QStringLiteral("\n=== daemon\n") + daemonLog().right(3000)
                                                     + QStringLiteral("\n=== tool\n") + toolLog().right(2000));
}

QString RealAppRig::printedInFull(const QString &title, const QString &text)
{
    // Both values go into one arg() call on purpose: chained calls would also replace a "%1" or
    // "%2" that happens to stand in the log text.
    const QByteArray whole = QStringLiteral("\n===== %1 at the failing check\n%2\n===== end of %1\n").arg(title, text).toUtf8();
    std::fwrite(whole.constData(), 1, size_t(whole.size()), stderr);
    std::fflush(stderr);
    return QStringLiteral(" (%1: printed in full above)").arg(title);
}

QString RealAppRig::readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

void RealAppRig::startLogged(QProcess &process, const QString &program, const QStringList &arguments,
                             const QProcessEnvironment &environment, const QString &logName)
{
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(m_home.root());
    // A child that reads its input gets an end of file at once and does not wait for a terminal.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Opened truncating, so a later start under the same log name replaces the earlier output.
    // Like the settings above, it takes effect only if made before start().
    process.setStandardOutputFile(path(QStringLiteral("logs/") + logName));
    process.start(program, arguments);
}

void RealAppRig::endProcess(QProcess &process)
{
    // Lets callers pass a process that was never started or has already ended.
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    // Waits on the event loop so that the relay can still answer a process that is shutting down.
    // With the blocking wait after kill(), the worst case is about twice processEndBound.
    if (!waitUntil([&] { return process.state() == QProcess::NotRunning; }, processEndBound)) {
        process.kill();
        process.waitForFinished(int(processEndBound.count()));
    }
}
