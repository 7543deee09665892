/*
 * Checks the small rules behind the desktop app's view of the daemon: how status text and pane
 * lists are read, when a log counts as activity, how the agent list, token and failure log are
 * handled, and how child programs are run. Most functions give a static parser or DaemonTool some
 * text, a file or a short shell script and compare the result. They share one TempHome and this
 * process's environment and there is no init or cleanup, so a function that needs a file absent,
 * or sets a variable, has to see to that itself.
 */
#include "support/DaemonFixture.h"
#include "support/FedPipe.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <Supervision/DaemonStatusSnapshot.h>
#include <Supervision/EmbeddedDaemon.h>
#include <Supervision/SpawnedProcess.h>
#include <Foundation/LanguageManager.h>
#include <Supervision/AccountRegistration.h>
#include <Supervision/AgentSetup.h>
#include <Supervision/DaemonTool.h>
#include <Supervision/ProvisionLog.h>
#include <Supervision/ProvisioningPass.h>
#include <Supervision/StatusPoller.h>

#include <Platform/ProcessRunner.h>

#include <DaemonProvisionCore/DaemonProvision.h>
#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>
#include <RelayClientCore/RelayError.h>

#include <QDir>
#include <nlohmann/json.hpp>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QThread>

#include <csignal>

// Lets the expected result be a test data column. The macro has to stand at global scope, outside
// the unnamed namespace.
Q_DECLARE_METATYPE(DaemonQuitWork)

namespace {

// Makes the folder as needed and replaces the content. An existing file keeps its mode, so a
// script made executable once can be rewritten without setting it again. A failed check returns
// from here alone.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

class StatusPollerRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void statusSnapshot_data();
    void statusSnapshot();
    void statusGrantsAreSticky();
    void statusProcessOfMissingTool();
    void quitWork_data();
    void quitWork();
    void activeServing();
    void customAgentFile();
    void agentRootPublishing();
    void daemonToken();
    void provisionLog();
    void registrationMessage();
    void commandRuns();
    void toolRunsCarryTheControlToken_data();
    void toolRunsCarryTheControlToken();
    void spawnedProcesses();
    void agentDetection();
    void embeddedDaemonLocation();
    void postProvisionTasksLeaveOtherProgramsAlone();
};

// The rows fix the line format: a key, a colon with space on both sides and a value, with outer
// blanks ignored. Running needs both a loaded value of yes and a readable pid.
void StatusPollerRulesTest::statusSnapshot_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("running");
    QTest::addColumn<qlonglong>("pid");  // -1: none
    QTest::addColumn<bool>("paired");
    QTest::addColumn<QString>("version");
    QTest::newRow("loaded with pid") << "launchd loaded : yes\npid : 4242\n" << true << 4242LL << false << "";
    // The pid is kept even though the job does not count as running.
    QTest::newRow("not loaded keeps pid") << "launchd loaded : no\npid : 4242\n" << false << 4242LL << false << "";
    QTest::newRow("empty pid") << "launchd loaded : yes\npid : \n" << false << -1LL << false << "";
    QTest::newRow("lone minus") << "launchd loaded : yes\npid : -\n" << false << -1LL << false << "";
    QTest::newRow("plus sign") << "launchd loaded : yes\npid : +17\n" << true << 17LL << false << "";
    // A number followed by a letter is refused whole, not read as 12.
    QTest::newRow("letter in pid") << "launchd loaded : yes\npid : 12a\n" << false << -1LL << false << "";
    // Twenty digits exceed the 64-bit maximum of 9223372036854775807, which gives no pid and so
    // not running.
    QTest::newRow("overflow") << "launchd loaded : yes\npid : 99999999999999999999\n" << false << -1LL << false << "";
    // Without a space before the colon the line is not recognised, while the pid line after it
    // still counts.
    QTest::newRow("colon after key") << "launchd loaded: yes\npid : 5\n" << false << 5LL << false << "";
    QTest::newRow("padded") << "   launchd loaded    :    yes  \n\tpid : 5\t\n" << true << 5LL << false << "";
    QTest::newRow("paired upper case") << "paired : YES\n" << false << -1LL << false << "";
    QTest::newRow("paired") << "paired : yes\nversion : 1.2.3\n" << false << -1LL << true << "1.2.3";
    // A second separator makes the line unreadable; the version is not cut at the first one.
    QTest::newRow("version with separator") << "version : a : b\n" << false << -1LL << false << "";
    QTest::newRow("crlf") << "launchd loaded : yes\r\npid : 5\r\n" << false << -1LL << false << "";
    QTest::newRow("empty") << "" << false << -1LL << false << "";
}

void StatusPollerRulesTest::statusSnapshot()
{
    QFETCH(QString, text);
    const DaemonStatusSnapshot s = DaemonStatusSnapshot::parse(text);
    QTEST(s.isRunning, "running");
    QFETCH(qlonglong, pid);
    QCOMPARE(s.pid, pid < 0 ? std::nullopt : std::optional<int64_t>(pid));
    QTEST(s.isPaired, "paired");
    QTEST(s.version, "version");
}

void StatusPollerRulesTest::statusGrantsAreSticky()
{
    auto s = DaemonStatusSnapshot::parse(QStringLiteral("automation : granted\nautomation : maybe\n"
                                                        "accessibility : Granted\nios connected : no\n"));
    QCOMPARE(s.daemonAutomationGranted, std::optional<bool>(true));
    // Values are case sensitive: Granted is not granted, and the answer stays unknown.
    QCOMPARE(s.daemonAccessibilityGranted, std::nullopt);
    QCOMPARE(s.daemonIosConnected, std::optional<bool>(false));
    s = DaemonStatusSnapshot::parse(QStringLiteral("automation : granted\nautomation : denied\n"));
    // Sticky holds against unknown values; a later denied does replace granted.
    QCOMPARE(s.daemonAutomationGranted, std::optional<bool>(false));
}

void StatusPollerRulesTest::statusProcessOfMissingTool()
{
    QCOMPARE(DaemonTool(SystemProcessRunner::shared(), TempHome::current()->path(QStringLiteral("missing/vorlix")))
                 .status(),
             std::nullopt);
    const QString script = TempHome::current()->path(QStringLiteral("tools/status.sh"));
    // The script exits with 3, yet its text is returned: status() does not take a failing exit as
    // no answer.
    writeFile(script, "#!/bin/sh\nprintf 'launchd loaded : yes\\npid : 77\\n'\nexit 3\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
    const auto text = DaemonTool(SystemProcessRunner::shared(), script).status();
    QVERIFY(text);
    QCOMPARE(DaemonStatusSnapshot::parse(*text).pid, std::optional<int64_t>(77));
}

void StatusPollerRulesTest::quitWork_data()
{
    QTest::addColumn<QString>("json");  // "<none>" for no output
    QTest::addColumn<bool>("agent");
    QTest::addColumn<bool>("serving");
    QTest::addColumn<DaemonQuitWork>("expected");
    QTest::newRow("empty idle") << "[]" << false << false << DaemonQuitWork::noLiveWork();
    // An empty list alone does not mean idle: a serving connection still counts as work.
    QTest::newRow("empty serving") << "[]" << false << true << DaemonQuitWork::activeConnection();
    // The panes are counted and their fields not looked at, so empty objects will do.
    QTest::newRow("two panes") << "[{},{}]" << false << false << DaemonQuitWork::livePanes(2);
    // Output that can't be read as a list of objects gives unknown and not noLiveWork, so a broken
    // answer is not taken for an idle daemon.
    QTest::newRow("object") << "{}" << false << false << DaemonQuitWork::unknown();
    QTest::newRow("number inside") << "[1]" << false << false << DaemonQuitWork::unknown();
    QTest::newRow("truncated") << "[{\"id\":" << false << false << DaemonQuitWork::unknown();
    QTest::newRow("none but agent") << "<none>" << true << false << DaemonQuitWork::activeConnection();
}

void StatusPollerRulesTest::quitWork()
{
    QFETCH(QString, json);
    QFETCH(bool, agent);
    QFETCH(bool, serving);
    const std::optional<QString> panes = json == QLatin1String("<none>") ? std::nullopt : std::optional<QString>(json);
    QTEST(DaemonQuit::work(panes, agent, serving), "expected");
}

void StatusPollerRulesTest::activeServing()
{
    const QString log = TempHome::current()->path(QStringLiteral("logs/daemon-stdout.log"));
    QVERIFY(!DaemonTool::computeActiveServing(log));

    // The tail starts inside a three-byte character and still counts.
    QByteArray bytes(65536 - 40, 'x');
    bytes.prepend("\xe2\x82\xac");  // the cut falls after the first byte
    bytes.append("\nfocus-pane %3 \xe2\x82\xac\n");
    writeFile(log, QByteArray("old\n") + bytes);
    QVERIFY(DaemonTool::computeActiveServing(log));

    // Touched long ago: not recent.
    QFile f(log);
    // Opened without truncating, so the marker is still in the file and the age of 61 seconds
    // alone makes the answer false.
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-61), QFileDevice::FileModificationTime));
    f.close();
    QVERIFY(!DaemonTool::computeActiveServing(log));

    // A marker on the 51st line from the end is not seen.
    QByteArray lines("STORE-READ pane\n");
    for (int i = 0; i < 50; ++i)
        lines += "idle\n";
    // Drops the last newline, leaving exactly 51 lines with the marker first. The file is written
    // just now, so its age can't be what makes the answer false.
    lines.chop(1);
    writeFile(log, lines);
    QVERIFY(!DaemonTool::computeActiveServing(log));
}

void StatusPollerRulesTest::customAgentFile()
{
    // The first custom entry has an empty binary and is passed over for the next one.
    QCOMPARE(AgentSetup::parseCustomAgentBinaryPath(
                 R"({"agents":[{"id":"custom","binary":""},{"id":"custom","binary":"/opt/a/claude"}]})"),
             std::optional<QString>(QStringLiteral("/opt/a/claude")));
    QCOMPARE(AgentSetup::parseCustomAgentBinaryPath("not json"), std::nullopt);

    // Other entries and keys stay; old custom entries are replaced by one new one.
    const auto merged = AgentSetup::mergingCustomAgentBinaryPath(
        QStringLiteral("/tools/bin/codex"),
        QByteArray(R"({"theme":"dark","agents":[{"id":"custom","binary":"/a"},{"id":"codex","x":1},{"id":"custom"}]})"));
    QVERIFY(merged);
    const auto document = nlohmann::json::parse(merged->toStdString());
    QVERIFY(document["theme"] == "dark");
    // Three entries less two custom ones plus the new one make 2; the codex entry stays and the
    // new one goes last.
    QCOMPARE(document["agents"].size(), size_t(2));
    QVERIFY(document["agents"][0]["id"] == "codex");
    QVERIFY(document["agents"][1]["displayName"] == "codex");
    QVERIFY(document["agents"][1]["binary"] == "/tools/bin/codex");
    QVERIFY(document["agents"][1]["enabled"] == true);
    // A file that is not an agent list is never overwritten.
    QCOMPARE(AgentSetup::mergingCustomAgentBinaryPath(QStringLiteral("/x"), QByteArray("{broken")), std::nullopt);
    // No file yet is different from a broken one: a new list is started.
    QVERIFY(AgentSetup::mergingCustomAgentBinaryPath(QStringLiteral("/x"), std::nullopt));

    const QString file = AgentSetup::agentListPath();
    writeFile(file, "{broken");
    QString error;
    // The save goes through the same rule, so the unreadable file must still hold its bytes
    // afterwards.
    QVERIFY(!AgentSetup::saveCustomAgentBinaryPath(QStringLiteral("/x"), &error));
    QFile kept(file);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("{broken"));
    kept.close();
    QVERIFY(QFile::remove(file));
    QVERIFY(AgentSetup::saveCustomAgentBinaryPath(QStringLiteral("/x/agent"), &error));
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(AgentSetup::parseCustomAgentBinaryPath(saved.readAll()), std::optional<QString>(QStringLiteral("/x/agent")));

    // A custom tool that is not executable is ignored by detection.
    QVERIFY(AgentSetup::saveCustomAgentBinaryPath(file, &error));
    QVERIFY(!QFileInfo(file).isExecutable());
}

void StatusPollerRulesTest::agentRootPublishing()
{
    const std::optional<QString> root(QStringLiteral("/work/project"));
    // Publishing needs a root that is not empty, differs from the second argument and comes with
    // true as the third; each of the three lines that follow breaks one of these.
    QVERIFY(AgentSetup::shouldPublishAgentRoot(root, std::nullopt, true));
    QVERIFY(!AgentSetup::shouldPublishAgentRoot(root, root, true));
    QVERIFY(!AgentSetup::shouldPublishAgentRoot(root, std::nullopt, false));
    QVERIFY(!AgentSetup::shouldPublishAgentRoot(QString(), std::nullopt, true));
}

void StatusPollerRulesTest::daemonToken()
{
    const QString env = TempHome::current()->vorlixHome() + QStringLiteral("/daemon/.env");
    QCOMPARE(DaemonTool::localDaemonToken(), std::nullopt);
    writeFile(env, "OTHER=1\nDAEMON_TOKEN=   \n");
    // A key with a blank value gives an empty token, which callers can tell apart from a missing
    // key.
    QCOMPARE(DaemonTool::localDaemonToken(), std::optional<QString>(QString()));
    writeFile(env, "OTHER=1\r\nDAEMON_TOKEN=\tabc \r\n");
    // The tab, the space and the carriage return around the value are removed.
    QCOMPARE(DaemonTool::localDaemonToken(), std::optional<QString>(QStringLiteral("abc")));
    writeFile(env, "OTHER=1\n");
    QCOMPARE(DaemonTool::localDaemonToken(), std::nullopt);
}

void StatusPollerRulesTest::provisionLog()
{
    TempHome *temp = TempHome::current();
    // An empty folder variable falls back to the default folder, never the working folder.
    temp->setEnv("VORLIX_DESKTOP_PROVISION_LOG_DIR", QString());
    QVERIFY(ProvisionLog::path().startsWith(temp->root()));
    QVERIFY(ProvisionLog::path().endsWith(QLatin1String("/VorlixDesktop/daemon-provision.log")));

    const QString folder = temp->path(QStringLiteral("fresh/logs"));
    temp->setEnv("VORLIX_DESKTOP_PROVISION_LOG_DIR", folder);
    // The folder does not exist yet, so the first call has to make it and the second has to
    // append.
    ProvisionLog::persistFailure(DaemonProvision::Failure::embeddedMissing, std::nullopt);
    ProvisionLog::persistFailure(DaemonProvision::Failure::liveReplaceRefused,
                                                QStringLiteral("shown"));
    QFile f(folder + QStringLiteral("/daemon-provision.log"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0].section(QLatin1Char(' '), 0, 0).endsWith(QLatin1Char('Z')));
    // Everything after the timestamp. With no disposition given the field is left out altogether,
    // where the second record has disposition=shown.
    QCOMPARE(lines[0].section(QLatin1Char(' '), 1),
             QStringLiteral("failure=embeddedMissing reason=") + DaemonProvision::failureReason(DaemonProvision::Failure::embeddedMissing));
    QVERIFY(lines[1].section(QLatin1Char(' '), 1).startsWith(
        QLatin1String("failure=liveReplaceRefused disposition=shown reason=Vorlix found")));
}

void StatusPollerRulesTest::registrationMessage()
{
    LanguageManager::shared().setSelectedLanguage(AppLanguage::english);
    QCOMPARE(AccountRegistration::failureMessage(RelayError(401, QStringLiteral("recent_authentication_required"))),
             QStringLiteral("Sign in again, or enter your account password to replace this computer."));
    // A code without a text of its own falls back to the status and the raw code.
    QCOMPARE(AccountRegistration::failureMessage(RelayError(500, QStringLiteral("boom"))),
             QStringLiteral("Registration failed (HTTP 500): boom"));
    // A rule of the relay's error table gives its own text.
    QCOMPARE(AccountRegistration::failureMessage(RelayError(403, QStringLiteral("rate_limited"))),
             QStringLiteral("Too many attempts in a short time. Wait a minute, then try again."));
}

void StatusPollerRulesTest::commandRuns()
{
    const QString script = TempHome::current()->path(QStringLiteral("tools/noisy.sh"));
    // A tool that writes far more than a pipe holds to both streams is not blocked.
    writeFile(script, "#!/bin/sh\nhead -c 1000000 /dev/zero | tr '\\0' e >&2\necho done\nexit 3\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
    // The script writes 1000000 bytes to its error stream, well beyond the 64 KiB a Linux pipe
    // usually holds. If the runner waited for the exit before reading, the script would block in
    // its write and not get to echo done.
    DaemonTool tool(SystemProcessRunner::shared(), script);
    const auto shortRun = tool.command({QStringLiteral("panes"), QStringLiteral("--json")});
    QVERIFY(shortRun);
    QCOMPARE(shortRun->status, 3);
    // A non-zero exit is still a result, and the flood on the error stream is not mixed into the
    // output.
    QCOMPARE(shortRun->output, QStringLiteral("done\n"));
    const DaemonCommandResult full = tool.commandWithSecret({QStringLiteral("daemon")});
    QCOMPARE(full.exitCode, 3);
    QCOMPARE(full.standardError.size(), 1000000);
    DaemonTool missing(SystemProcessRunner::shared(), script + QStringLiteral(".missing"));
    QCOMPARE(missing.command({}), std::nullopt);
    QVERIFY(missing.commandWithSecret({}).launchError);
    // Above the largest process id Linux hands out, so no process can have it.
    QCOMPARE(DaemonTool::pidAgeSeconds(999999999), std::nullopt);
    QVERIFY(DaemonTool::pidAgeSeconds(QCoreApplication::applicationPid()).value_or(-1) >= 0);
    QCOMPARE(DaemonTool::tailLog(script + QStringLiteral(".missing"), 65536), std::nullopt);
    writeFile(script + QStringLiteral(".ten"), "0123456789");
    QCOMPARE(DaemonTool::tailLog(script + QStringLiteral(".ten"), 65536), std::optional<QByteArray>("0123456789"));
    QCOMPARE(DaemonTool::tailLog(script + QStringLiteral(".ten"), 3), std::optional<QByteArray>("789"));
    // The daemon's log is a file another program writes: a named pipe in its
    // place is never opened, and a huge one is read only at its end.
    FedPipe pipe(script + QStringLiteral(".pipe"), "not a log");
    QVERIFY(pipe.isValid());
    // Opening a pipe for reading could block or take what is meant for its reader, so it must be
    // refused without being opened.
    QCOMPARE(DaemonTool::tailLog(pipe.path(), 65536), std::nullopt);
    QVERIFY(!pipe.wasOpened());
    writeFile(script + QStringLiteral(".huge"), QByteArray(300000, 'h') + "end");
    // 300003 bytes in total, of which the last 5 are two h and the word end.
    QCOMPARE(DaemonTool::tailLog(script + QStringLiteral(".huge"), 5), std::optional<QByteArray>("hhend"));
}

void StatusPollerRulesTest::toolRunsCarryTheControlToken_data()
{
    QTest::addColumn<QString>("run");
    QTest::newRow("auto-attach") << QStringLiteral("auto-attach");
    QTest::newRow("panes") << QStringLiteral("panes");
}

void StatusPollerRulesTest::toolRunsCarryTheControlToken()
{
    // The daemon takes requests with its token only; the app was given it.
    QFETCH(QString, run);
    DaemonFixture daemon;
    QVERIFY2(daemon.start({QStringLiteral("CONTROL_TOKEN=tool-secret")}), qPrintable(daemon.log()));
    // Set in this process so that the tool run gets it; the daemon above was started with the same
    // value.
    TempHome::current()->setEnv("CONTROL_TOKEN", QStringLiteral("tool-secret"));
    DaemonTool tool(SystemProcessRunner::shared(), DaemonFixture::binary());
    const std::optional<DaemonTool::ShortRun> result = run == QLatin1String("auto-attach")
        ? tool.autoAttach()
        : tool.command({QStringLiteral("panes"), QStringLiteral("--json")});
    // Unset before the checks, because a failing one returns at once and would leave the token to
    // later functions and rows.
    TempHome::current()->unsetEnv("CONTROL_TOKEN");
    QVERIFY(result);
    QVERIFY2(result->status == 0, qPrintable(result->output));
    // Checked apart from the exit status, so a refusal that is merely printed is noticed as well.
    QVERIFY2(!result->output.contains(QLatin1String("unauthorized")), qPrintable(result->output));
}

void StatusPollerRulesTest::spawnedProcesses()
{
    auto quick = SpawnedProcess::start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 4")});
    QVERIFY(quick);
    QVERIFY(quick->waitForFinished(10000));
    QCOMPARE(quick->exitCode(), 4);
    QVERIFY(!SpawnedProcess::start(QStringLiteral("/nonexistent/tool"), {}));

    // A dropped handle still ends and reaps a child that outlives its time limit.
    pid_t pid = 0;
    {
        auto slow = SpawnedProcess::start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")}, {},
                                          std::chrono::milliseconds(200));
        QVERIFY(slow);
        pid = slow->pid();
        QVERIFY(slow->isRunning());
    }
    // Signal 0 delivers nothing and only tests whether the process exists. A child that has ended
    // but was not waited for still exists, so failure here proves the reaping too. The wait of 10
    // seconds is shorter than the sleep of 30, so the child can't simply have finished by itself.
    QTRY_VERIFY_WITH_TIMEOUT(::kill(pid, 0) != 0, 10000);
}

void StatusPollerRulesTest::agentDetection()
{
    // tmux is found through the search path; a stand-in prints pane commands.
    const QString tmux = TempHome::current()->path(QStringLiteral("tools/fake-tmux"));
    writeFile(tmux, "#!/bin/sh\nprintf 'bash\\nclaude-helper\\n'\n");
    QFile::setPermissions(tmux, QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
    const QString home = TempHome::current()->home();
    // The default server's socket, where the user's TMUX_TMPDIR puts it.
    const QString socket = TempHome::current()->standInTmuxSocket();
    // claude-helper is not a match: a name that merely begins with claude is not enough.
    QCOMPARE(AgentSetup::detectAgentRunning(tmux, home, SystemProcessRunner::shared()), AgentRunningCheck::answered(false));
    writeFile(tmux, "#!/bin/sh\nprintf 'bash\\n Claude \\n'\n");
    // Blanks around the name and its case do not matter.
    QCOMPARE(AgentSetup::detectAgentRunning(tmux, home, SystemProcessRunner::shared()), AgentRunningCheck::answered(true));
    // Without the server's socket nothing is asked: no server, no agent in tmux.
    QVERIFY(QFile::remove(socket));
    // The script would still print Claude, so the answer comes from the missing socket alone.
    QCOMPARE(AgentSetup::detectAgentRunning(tmux, home, SystemProcessRunner::shared()), AgentRunningCheck::answered(false));
    // Put back for the checks below; an empty ordinary file is enough here.
    writeFile(socket, "");
    // No tmux server is an answer: nothing runs in tmux.
    writeFile(tmux, "#!/bin/sh\necho 'no server running on /tmp/tmux-0/default' >&2\nexit 1\n");
    QCOMPARE(AgentSetup::detectAgentRunning(tmux, home, SystemProcessRunner::shared()), AgentRunningCheck::answered(false));
    // A check that cannot find out says why, never a plain "no".
    writeFile(tmux, "#!/bin/sh\necho 'lost server' >&2\nexit 1\n");
    const AgentRunningCheck refused = AgentSetup::detectAgentRunning(tmux, home, SystemProcessRunner::shared());
    QVERIFY(!refused.checked());
    QCOMPARE(refused.problemKey, QStringLiteral("agents.check.failed"));
    QCOMPARE(refused.problemValues.value(1).toString(), QStringLiteral("lost server"));
    const AgentRunningCheck missing = AgentSetup::detectAgentRunning(tmux + QStringLiteral(".missing"), home, SystemProcessRunner::shared());
    // running is false here as well, so a caller has to ask checked() before taking it for a no.
    QVERIFY(!missing.running);
    QVERIFY(!missing.checked());

    // A chosen tool that is executable counts at once.
    const QString agent = TempHome::current()->path(QStringLiteral("tools/my-agent"));
    writeFile(agent, "#!/bin/sh\n");
    QFile::setPermissions(agent, QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
    // customAgentFile may have left a list naming a file that can't be executed.
    QFile::remove(AgentSetup::agentListPath());
    QVERIFY(AgentSetup::saveCustomAgentBinaryPath(agent));
    QVERIFY(AgentSetup::detectAgentBinary(home));
}

void StatusPollerRulesTest::embeddedDaemonLocation()
{
    const QString daemon = TempHome::current()->path(QStringLiteral("shipped/vorlix"));
    writeFile(daemon, "daemon");
    TempHome::current()->setEnv(EmbeddedDaemon::environmentKey, daemon);
    QCOMPARE(EmbeddedDaemon::path(), std::optional<QString>(daemon));
    QCOMPARE(EmbeddedDaemon::resourceDir(), std::optional<QString>(QFileInfo(daemon).path()));
    TempHome::current()->unsetEnv(EmbeddedDaemon::environmentKey);
}

void StatusPollerRulesTest::postProvisionTasksLeaveOtherProgramsAlone()
{
    // The daemon's tool installed as a fresh install leaves it; its first
    // tasks run once, and none of them writes into Claude Code's folder.
    const QString installed = TempHome::current()->vorlixHome() + QStringLiteral("/bin/vorlix");
    QVERIFY(QDir().mkpath(QFileInfo(installed).path()));
    QFile::remove(installed);
    QVERIFY(QFile::copy(QStringLiteral(VORLIX_DAEMON_BIN), installed));
    // Clears the done mark, so that the first tasks count as still to be run.
    DesktopIsolation::defaults().remove(QLatin1String(ProvisioningPass::postProvisionTasksDoneKey));
    DaemonTool tool(SystemProcessRunner::shared());
    // Given no path, the tool finds the copy under VORLIX_HOME, so the tasks run that one.
    QCOMPARE(tool.bin(), installed);
    ProvisioningPass::schedulePostProvisionTasks(tool);
    // The mark is set by the scheduling itself, before the wait for the pool.
    QVERIFY(DesktopIsolation::defaults().value(QLatin1String(ProvisioningPass::postProvisionTasksDoneKey)).toBool());
    // The tasks run on the pool; looking for the folder before they are done would prove nothing.
    tool.workPool().waitForDone(30000);
    QVERIFY(!QFileInfo::exists(TempHome::current()->home() + QStringLiteral("/.claude")));
}

VORLIX_TEST_MAIN_CORE(StatusPollerRulesTest)
#include "StatusPollerRulesTest.moc"
