// The `vorlix` tool's command lines: what they print, their exit status, the
// service they install and the restart transaction they render.
#include "support/DaemonFixture.h"
#include "support/DaemonTestFiles.h"
#include "support/TestReaper.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include "DaemonLock.h"
#include "ServiceLabel.h"
#include "SystemdUnit.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <QStandardPaths>

#include <csignal>
#include <memory>
#include <sys/stat.h>

namespace {

// The copy that initTestCase() places inside the test home. Tests that install a service or swap
// executables run this one, so the file they start, name in a unit or overwrite is never the
// build's own output.
QString installed() { return vorlixHome() + QStringLiteral("/bin/vorlix"); }

// A file that can't be opened reads as empty, the same as an empty file. recorded() below leans on
// this: a manifest that isn't there yet becomes text that fails to parse, and so counts as holding
// no record.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The value of one " : " line of `daemon status`.
QString statusValue(const QByteArray &text, const QString &key)
{
    // The first line with the key wins. Keys are trimmed, so padding that lines up the columns
    // does no harm, but a line splitting into more than two parts, because its value holds " : "
    // itself, is passed over.
    for (const QString &line : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
        const QStringList parts = line.split(QStringLiteral(" : "));
        if (parts.size() == 2 && parts[0].trimmed() == key)
            return parts[1].trimmed();
    }
    // Differs from the empty string that a key printed without a value gives, so a test can tell
    // "no pid" from "no such line". It is not a number either: toLongLong() turns it into 0, which
    // fails the pid > 0 checks.
    return QStringLiteral("<missing>");
}

// Runs one script file to its end and gives true only for a normal exit with status 0. Standard
// error is merged into the output, so a failed check can show the messages in the order they were
// written.
bool runBash(const QString &script, QByteArray *output, const QStringList &env = {})
{
    QProcess bash;
    bash.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // Splits at the first '=' and keeps later ones in the value: "A=b=c" sets A to "b=c". Entries
    // are laid over the inherited environment and replace a variable of the same name.
    for (const QString &entry : env)
        e.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    bash.setProcessEnvironment(e);
    bash.start(QStringLiteral("/bin/bash"), {script});
    // False when bash could not start as well as when 90 seconds ran out. In both cases the
    // caller's output keeps its earlier content.
    if (!bash.waitForFinished(90000))
        return false;
    *output = bash.readAll();
    // The exit code means nothing for a process that died from a signal, so the way it ended is
    // checked too.
    return bash.exitStatus() == QProcess::NormalExit && bash.exitCode() == 0;
}

} // namespace

// Most tests here start the tool as a process of its own and judge it by output, exit status and
// the files it leaves; the label and quoting tests call the library directly. The tests share one
// home directory: cleanup() stops processes between them but leaves files such as the installed
// copy in place, so a test that changes that copy has to end with a working one.
class ToolTest : public QObject {
    Q_OBJECT

    // Stops what the tool started should this process die before cleanup.
    std::unique_ptr<TestReaper> m_reaper;

private slots:
    // Runs once before the first test. A failed check here stops the run, since the tests can't do
    // without the built tool and its copy in the home.
    void initTestCase()
    {
        // The reaper gets its commands before anything is started, so there is no moment when a
        // daemon runs without it. The tmux command names the fixture's socket with -S, which keeps
        // it away from a tmux server the developer has open.
        m_reaper = std::make_unique<TestReaper>(QList<QStringList>{
            {DaemonFixture::binary(), QStringLiteral("daemon"), QStringLiteral("stop")},
            {QStandardPaths::findExecutable(QStringLiteral("tmux")), QStringLiteral("-S"), DaemonFixture::tmuxSocket(),
             QStringLiteral("kill-server")}});
        QVERIFY2(QFileInfo::exists(DaemonFixture::binary()), "VORLIX_DAEMON_BIN must name the built vorlix");
        QVERIFY(QDir().mkpath(vorlixHome() + QStringLiteral("/bin")));
        // QFile::copy() refuses to replace an existing file, so a copy left by an earlier run has
        // to go first. The result is ignored because there is usually nothing to remove.
        QFile::remove(installed());
        QVERIFY(QFile::copy(DaemonFixture::binary(), installed()));
    }

    // Qt Test calls this after the last cleanup(), so the reaper stays in place for as long as
    // tests can leave something running.
    void cleanupTestCase() { m_reaper.reset(); }

    // Called after each test function, and after each row of a data-driven one, whether it passed
    // or failed. The polite stop comes first; the kills below deal with whatever still holds a pid
    // file.
    void cleanup()
    {
        // Whatever a test left running goes: supervisor, daemon, tmux server.
        DaemonFixture::runTool({QStringLiteral("daemon"), QStringLiteral("stop")});
        // The order matters: the supervisor restarts a daemon that dies, so killing the daemon
        // first could leave a new one behind. A pid file without a holder is skipped.
        for (const QString &file : {QStringLiteral("/daemon/supervisor.pid"), QStringLiteral("/daemon/daemon.pid")}) {
            if (auto pid = DaemonLock::holder(vorlixHome() + file))
                ::kill(pid_t(*pid), SIGKILL);
        }
        DaemonFixture::tmux({QStringLiteral("kill-server")});
    }

    void versionLines()
    {
        QByteArray out;
        QCOMPARE(DaemonFixture::runTool({QStringLiteral("--version")}, &out), 0);
        const QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(lines.value(0).startsWith(QLatin1String("vorlix ")));
        // Becomes true only through a "commits: " line whose rest is a whole number, as in
        // "commits: 42", where mid(9) leaves "42". A missing line therefore fails the check after
        // the loop just as a malformed one does, while the "built: " and "sha: " lines are checked
        // only if printed.
        bool ok = false;
        for (const QString &line : lines) {
            if (line.startsWith(QLatin1String("commits: ")))
                line.mid(9).toLongLong(&ok);
            if (line.startsWith(QLatin1String("built: ")))
                QVERIFY(QDateTime::fromString(line.mid(7), Qt::ISODate).isValid());
            if (line.startsWith(QLatin1String("sha: ")))
                QVERIFY(line.size() > 5);
        }
        QVERIFY2(ok, out.constData());
        QVERIFY(!out.contains('\r'));
    }

    void statusWhenNothingRuns()
    {
        QByteArray out;
        QCOMPARE(DaemonFixture::runTool({QStringLiteral("daemon"), QStringLiteral("status")}, &out), 0);
        QCOMPARE(statusValue(out, QStringLiteral("launchd loaded")), QStringLiteral("no"));
        // Expects the pid line to be there with nothing after the separator; if the line were
        // gone, statusValue() would give "<missing>" and this would fail.
        QCOMPARE(statusValue(out, QStringLiteral("pid")), QString());
        QCOMPARE(statusValue(out, QStringLiteral("paired")), QStringLiteral("no"));
        QVERIFY(!statusValue(out, QStringLiteral("version")).isEmpty());
        // Linux reports no macOS permission grants at all.
        QCOMPARE(statusValue(out, QStringLiteral("automation")), QStringLiteral("<missing>"));
    }

    // The app runs `daemon status` several times a minute: it, and
    // `--version`, are answered without loading Qt; other commands load it.
    void onlyQuickAnswersSkipQt_data()
    {
        // The row names matter as well as the columns: the test picks the executable from them.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("loadsQt");
        QTest::newRow("status") << QStringList{QStringLiteral("daemon"), QStringLiteral("status")} << false;
        QTest::newRow("version") << QStringList{QStringLiteral("--version")} << false;
        QTest::newRow("installed copy's status") << QStringList{QStringLiteral("daemon"), QStringLiteral("status")} << false;
        QTest::newRow("stop") << QStringList{QStringLiteral("daemon"), QStringLiteral("stop")} << true;
        // A copy without the library beside it uses its build's.
        QTest::newRow("installed copy's stop") << QStringList{QStringLiteral("daemon"), QStringLiteral("stop")} << true;
    }

    void onlyQuickAnswersSkipQt()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, loadsQt);
        // Rows whose name starts with "installed" run the copy in the home, the others pass an
        // empty program name to runTool(). Renaming a row can thus change what it tests.
        const QString program = QString::fromLatin1(QTest::currentDataTag()).startsWith(QLatin1String("installed"))
            ? installed()
            : QString();
        QByteArray out, err;
        // LD_DEBUG=files makes the glibc loader write the libraries it handles to standard error,
        // which is why that stream is collected apart from the answer in out.
        QCOMPARE(DaemonFixture::runTool(args, &out, &err, {QStringLiteral("LD_DEBUG=files")}, std::chrono::seconds(30),
                                        program),
                 0);
        QVERIFY(!out.isEmpty());
        // The loader reported what it loaded.
        QVERIFY2(err.contains("libc.so.6"), err.left(2000).constData());
        // Checked both ways. The rows that expect Qt show that the library's name does turn up in
        // the trace when it is loaded; without them the rows expecting its absence could pass on a
        // wrong name.
        QCOMPARE(err.contains("libQt6Core.so"), loadsQt);
    }

    void commandsThatNeedTheDaemonFailWithoutIt()
    {
        QByteArray out, err;
        // Even with --json the failure leaves standard output empty and goes to standard error,
        // unlike auto-attach below, which reports its failure as a JSON object.
        QCOMPARE(DaemonFixture::runTool({QStringLiteral("panes"), QStringLiteral("--json")}, &out, &err), 1);
        QVERIFY(out.isEmpty());
        QVERIFY2(err.contains("socket not reachable"), err.constData());
        QCOMPARE(DaemonFixture::runTool({QStringLiteral("daemon"), QStringLiteral("auto-attach"), QStringLiteral("--json")}, &out), 1);
        // Parsing is told not to throw, so bad output gives a discarded value instead of an
        // exception at this line.
        const auto json = nlohmann::json::parse(out.constBegin(), out.constEnd(), nullptr, false);
        // The default is true, so an object without "ok" fails the comparison rather than passing
        // for a reported failure.
        QCOMPARE(json.value("ok", true), false);
        // Stopping what isn't running counts as success. cleanup() depends on the command being
        // harmless in that state, as many tests never start a daemon.
        QCOMPARE(DaemonFixture::runTool({QStringLiteral("daemon"), QStringLiteral("stop")}, &out), 0);
        QVERIFY(out.contains("not running"));
        QCOMPARE(DaemonFixture::runTool({QStringLiteral("skills"), QStringLiteral("sync")}), 0);
    }

    void unknownCommandLines_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("nothing") << QStringList{};
        QTest::newRow("daemon alone") << QStringList{QStringLiteral("daemon")};
        QTest::newRow("unknown daemon command") << QStringList{QStringLiteral("daemon"), QStringLiteral("explode")};
        QTest::newRow("panes without json") << QStringList{QStringLiteral("panes")};
        // A valid command with one argument too many is refused, not run with the extra word
        // ignored.
        QTest::newRow("status with extra") << QStringList{QStringLiteral("daemon"), QStringLiteral("status"), QStringLiteral("x")};
        QTest::newRow("transaction without previous")
            << QStringList{QStringLiteral("daemon"), QStringLiteral("restart-transaction"), QStringLiteral("--daemon-bin"), QStringLiteral("/x")};
    }

    void unknownCommandLines()
    {
        QFETCH(QStringList, args);
        QByteArray err;
        // 64 is the conventional sysexits status for wrong usage. It keeps a mistyped command
        // apart from status 1, which a well-formed one gives when the daemon can't be reached.
        QCOMPARE(DaemonFixture::runTool(args, nullptr, &err), 64);
        QVERIFY(err.contains("usage:"));
    }

    void serviceLabels_data()
    {
        QTest::addColumn<QString>("vorlixHome");
        QTest::addColumn<QString>("processHome");
        QTest::addColumn<QString>("label");
        QTest::newRow("isolated home") << "/Users/dev/.vorlix-dev" << "/Users/dev" << "com.vorlix.daemon.test.77929e07bbab";
        // Cleaning the path turns "/Users/dev/./x/../.vorlix-dev" into "/Users/dev/.vorlix-dev",
        // and the process home loses its trailing slash. Both spellings must give the label of the
        // row above, or one home could end up with two services.
        QTest::newRow("unnormalised") << "/Users/dev/./x/../.vorlix-dev" << "/Users/dev/" << "com.vorlix.daemon.test.77929e07bbab";
        QTest::newRow("account home") << "/nonexistent-account/.vorlix" << "/nonexistent-account" << "com.vorlix.daemon";
        // A home below the account's own default directory gets the plain label too, even though
        // the process home points elsewhere.
        QTest::newRow("inside account home") << "/nonexistent-account/.vorlix/dev" << "/elsewhere" << "com.vorlix.daemon";
    }

    void serviceLabels()
    {
        // Inside this test the fetched value hides the vorlixHome() function of the same name.
        QFETCH(QString, vorlixHome);
        QFETCH(QString, processHome);
        QFETCH(QString, label);
        // The account home is passed in as a fixed path, so the labels don't depend on who runs
        // the test.
        QCOMPARE(ServiceLabel::forHomes(vorlixHome, processHome, QStringLiteral("/nonexistent-account")), label);
    }

    void unitQuoting()
    {
        // A path with nothing special in it comes back without quotes.
        QCOMPARE(SystemdUnit::quoted(QStringLiteral("/opt/vorlix/bin/vorlix"), true), QStringLiteral("/opt/vorlix/bin/vorlix"));
        // The space calls for quotes, and three characters are escaped: systemd would expand %h as
        // a specifier and $x as a variable in a command line, so both signs are doubled, and the
        // inner quote gets a backslash.
        QCOMPARE(SystemdUnit::quoted(QStringLiteral("/a b/%h$x\"q"), true), QStringLiteral("\"/a b/%%h$$x\\\"q\""));
        // With false the dollar sign stays single. systemd doesn't expand variables in an
        // Environment= value, so doubling it there would put a second dollar sign into the path.
        QCOMPARE(SystemdUnit::quoted(QStringLiteral("VORLIX_HOME=/a b/$x"), false), QStringLiteral("\"VORLIX_HOME=/a b/$x\""));
    }

    // Asked to run, the daemon runs under the tool's supervisor: no unit is
    // written and nothing starts it at login (that waits for the user's yes).
    void installServiceRunsAndStopsTheDaemon()
    {
        QByteArray out, err;
        const QStringList token{QStringLiteral("CONTROL_TOKEN=tool-token")};
        QCOMPARE(DaemonFixture::runTool({QStringLiteral("daemon"), QStringLiteral("install-service")}, &out, &err, token,
                                        std::chrono::seconds(40), installed()),
                 0);
        QVERIFY2(out.contains("nothing starts it at login"), out.constData());
        const QString label = ServiceLabel::current();
        // Makes sure the test home maps to a test label, so that what follows concerns an isolated
        // service and not the one of the developer's account.
        QVERIFY(label.startsWith(QLatin1String("com.vorlix.daemon.test.")));
        QVERIFY(!QFileInfo::exists(ServiceLabel::unitPath(label)));
        const QString tokenFile = vorlixHome() + QStringLiteral("/daemon/control-token.env");
        QCOMPARE(readFile(tokenFile), QByteArray("CONTROL_TOKEN=tool-token\n"));
        // The file holds a secret, so only its owner may read or write it.
        QCOMPARE(fileMode(tokenFile), 0600);

        QCOMPARE(DaemonFixture::runTool({QStringLiteral("daemon"), QStringLiteral("status")}, &out), 0);
        QCOMPARE(statusValue(out, QStringLiteral("launchd loaded")), QStringLiteral("yes"));
        const qint64 pid = statusValue(out, QStringLiteral("pid")).toLongLong();
        // Has to hold before the kill further down: a missing or empty value becomes 0, and kill()
        // with pid 0 signals the caller's whole process group, this test included.
        QVERIFY(pid > 0);

        // The token reaches the tool through its environment.
        QCOMPARE(DaemonFixture::runTool({QStringLiteral("panes"), QStringLiteral("--json")}, &out, &err), 1);
        QVERIFY2(err.contains("unauthorized"), err.constData());
        QCOMPARE(DaemonFixture::runTool({QStringLiteral("panes"), QStringLiteral("--json")}, &out, &err, token), 0);
        QCOMPARE(out.trimmed(), QByteArray("[]"));

        // The supervisor brings a daemon that died back.
        ::kill(pid_t(pid), SIGKILL);
        // Right after the kill, status may still name the old pid or none at all. Polling goes on
        // until a pid appears that is neither, for up to 15 seconds.
        QVERIFY(TestWait::until([&] {
            DaemonFixture::runTool({QStringLiteral("daemon"), QStringLiteral("status")}, &out);
            const qint64 now = statusValue(out, QStringLiteral("pid")).toLongLong();
            return now > 0 && now != pid;
        }, 15000));

        // The stop has to end the supervisor as well, or it would bring the daemon back as it did
        // above. The checks below therefore want its pid file without a holder and the control
        // socket gone.
        QCOMPARE(DaemonFixture::runTool({QStringLiteral("daemon"), QStringLiteral("stop")}, &out), 0);
        QVERIFY2(out.contains("Daemon stopped."), out.constData());
        QCOMPARE(DaemonFixture::runTool({QStringLiteral("daemon"), QStringLiteral("status")}, &out), 0);
        QCOMPARE(statusValue(out, QStringLiteral("launchd loaded")), QStringLiteral("no"));
        QVERIFY(!DaemonLock::holder(vorlixHome() + QStringLiteral("/daemon/supervisor.pid")));
        QVERIFY(!QFileInfo::exists(vorlixHome() + QStringLiteral("/daemon/control.sock")));
    }

    // Where a user systemd runs (a stand-in that logs its calls): nothing is
    // enabled until the tool is asked for the login service. Then the unit is
    // written with the record the uninstall reads, linked to start at login
    // (only while the tool's library is there) and runs the daemon; removed,
    // it is unlinked and gone with its record, and the daemon carries on
    // under the supervisor.
    void theLoginServiceComesOnlyWithItsYes()
    {
        const QString bin = TempHome::current()->path(QStringLiteral("stand-in-bin"));
        QVERIFY(QDir().mkpath(bin));
        QFile::remove(bin + QStringLiteral("/systemctl"));
        QVERIFY(QFile::copy(qEnvironmentVariable("VORLIX_SOURCE_DIR") + QStringLiteral("/tests/support/systemctl-stand-in"),
                            bin + QStringLiteral("/systemctl")));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Not a test host to the tool: it asks the (stand-in) user manager.
        environment.remove(QStringLiteral("VORLIX_TEST_HOST"));
        environment.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
        environment.insert(QStringLiteral("CONTROL_TOKEN"), QStringLiteral("tool-token"));
        // Runs the installed copy in exactly the environment built above, with one variable taken
        // out, and joins both output streams for the failure messages. A run that timed out or
        // crashed gives -1, so it can't pass for status 0.
        const auto tool = [&](const QStringList &arguments, QByteArray *out = nullptr) {
            ProcessRequest request;
            request.program = installed();
            request.arguments = arguments;
            request.environment = environment.toStringList();
            request.timeout = std::chrono::seconds(40);
            const ProcessResult result = SystemProcessRunner::shared().run(request);
            if (out)
                *out = result.standardOutput + result.standardError;
            return result.outcome == ProcessResult::Outcome::Exited ? result.exitCode : -1;
        };
        const QString log = bin + QStringLiteral("/systemctl.log");
        const QString label = ServiceLabel::current();
        const QString unitPath = ServiceLabel::unitPath(label);
        // Where systemd puts the link when a unit wanted by default.target is enabled: a
        // default.target.wants directory beside the unit file.
        const QString link = QFileInfo(unitPath).path() + QStringLiteral("/default.target.wants/") + label + QStringLiteral(".service");
        // Gives 0 when status reports no pid. Asking through the tool lets the same call serve
        // whether a unit or the supervisor started the daemon.
        const auto daemonPid = [&] {
            QByteArray out;
            tool({QStringLiteral("daemon"), QStringLiteral("status")}, &out);
            return statusValue(out, QStringLiteral("pid")).toLongLong();
        };
        // True when the manifest holds an entry with both this id and this unit's path. Text that
        // doesn't parse to an object, such as that of a missing manifest, gives false.
        const auto recorded = [&] {
            const nlohmann::json manifest = nlohmann::json::parse(readFile(vorlixHome() + QStringLiteral("/install-manifest.json")).toStdString(),
                                                                  nullptr, false);
            if (!manifest.is_object())
                return false;
            for (const auto &record : manifest["mutations"])
                if (record["id"] == "daemon-service-unit" && record["target"] == unitPath.toStdString())
                    return true;
            return false;
        };

        QByteArray out;
        QVERIFY2(tool({QStringLiteral("daemon"), QStringLiteral("install-service")}, &out) == 0, out.constData());
        QVERIFY(!QFileInfo::exists(unitPath));
        QVERIFY2(!readFile(log).contains("enable"), readFile(log).constData());
        // Declining the login start doesn't mean no daemon: it runs now, just without a unit.
        QVERIFY(daemonPid() > 0);

        // The yes to starting at login.
        QVERIFY2(tool({QStringLiteral("daemon"), QStringLiteral("install-service"), QStringLiteral("--at-login")}, &out) == 0,
                 out.constData());
        // The newline in the expected text pins the end of the logged command, so a call with
        // further arguments would not match.
        QVERIFY2(readFile(log).contains("--user enable " + label.toUtf8() + ".service\n"), readFile(log).constData());
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(recorded());
        const QString unit = QString::fromUtf8(readFile(unitPath));
        // The line breaks around the expected text make it match a whole line of the unit, not
        // part of a longer one.
        QVERIFY2(unit.contains(QStringLiteral("\nExecStart=%1 daemon start\n").arg(installed())), qPrintable(unit));
        QVERIFY(unit.contains(QLatin1String("\nRestart=always\n")));
        QVERIFY(unit.contains(QStringLiteral("\nEnvironment=VORLIX_HOME=%1\n").arg(vorlixHome())));
        QVERIFY(unit.contains(QStringLiteral("\nEnvironment=MOSSY_LANTERN_HOME=%1\n").arg(vorlixHome())));
        // The user's tmux servers are found where the installing session's tmux puts them.
        QVERIFY2(unit.contains(QStringLiteral("\nEnvironment=TMUX_TMPDIR=%1\n").arg(qEnvironmentVariable("TMUX_TMPDIR"))),
                 qPrintable(unit));
        // The token was in the installing environment, yet it must not be copied into the unit
        // along with the other variables.
        QVERIFY(!unit.contains(QLatin1String("tool-token")));
        // It starts only while the tool's library is there.
        const QString required = unit.section(QStringLiteral("\nConditionPathExists="), 1, 1).section(QLatin1Char('\n'), 0, 0);
        // The path is cut from between "ConditionPathExists=" and the end of its line. Without
        // such a line it is empty and the first check fails; the second makes sure the condition
        // holds now, since systemd would otherwise skip the start.
        QVERIFY2(required.endsWith(QLatin1String("/libvorlix-tool.so")) && QFileInfo::exists(required), qPrintable(unit));
        const qint64 underUnit = daemonPid();
        QVERIFY(underUnit > 0);
        // The daemon has changed hands: if the supervisor were still there, two parties would be
        // restarting it.
        QVERIFY(!DaemonLock::holder(vorlixHome() + QStringLiteral("/daemon/supervisor.pid")));

        // A unit changed by hand is left to the user by the uninstall, which
        // names the commands that take it away.
        const QByteArray written = readFile(unitPath);
        // Appending a comment is enough to make the file differ from what was written. The
        // uninstall is a dry run, so the unit and its record are still there for the steps after
        // it.
        QFile changed(unitPath);
        QVERIFY(changed.open(QIODevice::Append) && changed.write("# mine\n") > 0);
        // Closing writes out the buffered text before the tool, another process, reads the file.
        changed.close();
        QVERIFY2(tool({QStringLiteral("uninstall"), QStringLiteral("--dry-run"), QStringLiteral("--json")}, &out) == 0, out.constData());
        QVERIFY2(out.contains("systemctl --user disable --now " + label.toUtf8() + ".service"), out.constData());
        // Puts the exact bytes back, so the removal below meets the unit as the tool wrote it and
        // not one changed by hand.
        QVERIFY(changed.open(QIODevice::WriteOnly | QIODevice::Truncate) && changed.write(written) == written.size());
        changed.close();

        // Removed: unlinked, gone with its record; the daemon runs on under the supervisor.
        QVERIFY2(tool({QStringLiteral("daemon"), QStringLiteral("remove-service")}, &out) == 0, out.constData());
        QVERIFY2(readFile(log).contains("--user disable --now " + label.toUtf8() + ".service\n"), readFile(log).constData());
        // The link is tested with isSymLink() because exists() follows links: a link left behind
        // would point at the deleted unit and look as if it were gone.
        QVERIFY(!QFileInfo::exists(unitPath) && !QFileInfo(link).isSymLink());
        QVERIFY(!recorded());
        QVERIFY(DaemonLock::holder(vorlixHome() + QStringLiteral("/daemon/supervisor.pid")));
        const qint64 underSupervisor = daemonPid();
        // A different pid shows that a new process took over, not that the unit's daemon was left
        // running on its own.
        QVERIFY(underSupervisor > 0 && underSupervisor != underUnit);
    }

    void restartTransactionSwapsOrRollsBack()
    {
        // The space and the apostrophe are there on purpose: the rendered shell script has to
        // quote this path correctly in its commands.
        const QString previous = vorlixHome() + QStringLiteral("/bin/.vorlix.previous 1'x");
        QVERIFY(QFile::copy(installed(), previous));
        QByteArray script;
        // The command only prints the transaction. Nothing is restarted until the test saves the
        // text and hands it to bash, which it does twice with the same script.
        QCOMPARE(DaemonFixture::runTool({QStringLiteral("daemon"), QStringLiteral("restart-transaction"),
                                         QStringLiteral("--daemon-bin"), installed(), QStringLiteral("--previous-bin"), previous},
                                        &script),
                 0);
        QVERIFY(script.contains("vorlix daemon restart transaction"));
        const QString scriptPath = vorlixHome() + QStringLiteral("/bin/.vorlix.restart-tx.sh");
        QFile file(scriptPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(script);
        file.close();

        // A healthy new daemon: the transaction succeeds and consumes the backup.
        QByteArray output;
        QVERIFY2(runBash(scriptPath, &output), output.constData());
        QVERIFY(!QFileInfo::exists(previous));
        QByteArray out;
        DaemonFixture::runTool({QStringLiteral("daemon"), QStringLiteral("status")}, &out);
        QCOMPARE(statusValue(out, QStringLiteral("launchd loaded")), QStringLiteral("yes"));

        // A new executable that does not run: the previous one comes back and serves.
        const QByteArray good = readFile(installed());
        // Sets the stage of an update by hand: the working executable becomes the backup and a bad
        // one takes its place. The rename works because the first run removed the backup;
        // QFile::rename() doesn't replace an existing file.
        QVERIFY(QFile::rename(installed(), previous));
        QFile broken(installed());
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("#!/bin/sh\nexit 3\n");
        broken.close();
        // A newly created file isn't executable. With the permission set, the script gets a
        // program that starts and exits with 3, not one that can't be started.
        broken.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The transaction reports failure even though its rollback works, so a caller learns that
        // the new executable was not taken.
        QVERIFY(!runBash(scriptPath, &output));
        QVERIFY2(output.contains("restoring the previous executable"), output.constData());
        // Compares whole contents, so the restored file must be the old executable byte for byte.
        // The status check after it shows that the service is up again.
        QCOMPARE(readFile(installed()), good);
        DaemonFixture::runTool({QStringLiteral("daemon"), QStringLiteral("status")}, &out);
        QCOMPARE(statusValue(out, QStringLiteral("launchd loaded")), QStringLiteral("yes"));
    }
};

// The test class is declared in a source file, so moc's output for it has to be included here,
// after the class; without it the program would not link.
VORLIX_TEST_MAIN_CORE(ToolTest)
#include "ToolTest.moc"
