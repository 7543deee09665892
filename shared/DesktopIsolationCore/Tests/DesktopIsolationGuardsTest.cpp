/*
 * Checks what an isolated instance is held back from and how it is set up: verdicts on systemctl
 * commands, host actions and daemon commands, the sealing of the process, and the keychain and
 * device id. Contexts built by hand are judged directly or forced, so paths such as /iso need not
 * exist; tests that write to disk use folders in the temporary home. A fake spawner, process
 * runner and keychain backend take the system's place and show whether a call got through. init()
 * clears the forced context, the refusal log and the installed fakes before each test.
 */
#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/IsolatedKeychain.h>

#include <Platform/ProcessRunner.h>

#include "support/TestMain.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

using DesktopIsolation::Context;
using DesktopIsolation::LaunchctlVerdict;

namespace {

// Twelve hex digits follow the prefix, the shape of a derived label, but the value is set directly
// and not computed from the homes below.
const QString label = QStringLiteral("com.vorlix.daemon.test.abcdef012345");
const QString unit = label + QStringLiteral(".service");

// A context that meets every sealing condition: sealed, labelled, and with its Vorlix home inside
// the account home. Tests start from it and break one condition at a time, so a refusal can be
// traced to that change.
Context labelledContext()
{
    Context c;
    c.vorlixHome = QStringLiteral("/iso/.vorlix");
    c.accountHome = QStringLiteral("/iso");
    c.sealed = true;
    c.launchLabel = label;
    c.stateDirectory = QStringLiteral("/iso/.vorlix/desktop-isolated");
    c.tmuxSocketDirectory = QStringLiteral("/tmp/vorlix-iso-0-000000000000");
    return c;
}

// A labelled context whose folders all lie in `folder` (none created).
Context contextIn(const QString &folder)
{
    // The state folder is built from vorlixHome, so that has to be replaced first. The socket
    // folder moves too, which keeps these tests from creating anything at the fixed /tmp path.
    Context c = labelledContext();
    c.accountHome = folder;
    c.vorlixHome = folder + QStringLiteral("/.vorlix");
    c.stateDirectory = c.vorlixHome + QStringLiteral("/desktop-isolated");
    c.tmuxSocketDirectory = folder + QStringLiteral("/tmux");
    return c;
}

// The homes stay as they were; only the label and the seal are gone. That is why the refusals
// expected for this context name /iso/.vorlix.
Context quarantinedContext()
{
    Context c = labelledContext();
    c.launchLabel.reset();
    c.sealed = false;
    return c;
}

// Mode 0700 as QFile::permissions() reports it: Qt lists the owner's rights and the current user's
// as separate flags, and both show when the process owns the folder. An exact comparison with the
// owner flags alone would fail.
QFileDevice::Permissions ownerOnly()
{
    return QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser
        | QFileDevice::WriteUser | QFileDevice::ExeUser;
}

} // namespace

class DesktopIsolationGuardsTest : public QObject {
    Q_OBJECT

private slots:
    // The spawner and the keychain backend installed by tests hold references to local counters,
    // so neither may be called in a later test. The refusal log is emptied as well, because its
    // size is compared exactly.
    void init()
    {
        DesktopIsolation::clearContextForTesting();
        TempHome::current()->unsetEnv("VORLIX_DESKTOP_ISOLATED");
        DesktopIsolation::resetLaunchctlRefusalsForTesting();
        DesktopIsolation::setLaunchctlSpawner({});
        IsolatedKeychain::setBackend({});
    }

    void verdict_data()
    {
        QTest::addColumn<int>("which");  // 0 production, 1 labelled, 2 quarantined
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("refusal");  // empty: allowed
        // Without a context nothing is judged: reloading is allowed and so is restarting the
        // production unit.
        QTest::newRow("production bootstrap") << 0 << QStringList{"daemon-reload"} << QString();
        QTest::newRow("production label") << 0 << QStringList{"restart", "com.vorlix.daemon.service"} << QString();
        QTest::newRow("empty") << 1 << QStringList{} << QStringLiteral("no subcommand");
        QTest::newRow("show own") << 1 << QStringList{"show", unit} << QString();
        // An option between subcommand and unit is not taken for the address, so the unit is still
        // recognised as the instance's own.
        QTest::newRow("restart with option") << 1 << QStringList{"restart", "--no-block", unit} << QString();
        QTest::newRow("stop own") << 1 << QStringList{"stop", unit} << QString();
        // The own unit alone is not enough: one further operand would let the command reach
        // something else, and the whole command is refused.
        QTest::newRow("show extra") << 1 << QStringList{"show", unit, "extra"}
                                    << QStringLiteral("show may only address ") + unit;
        // The address has to be the full unit name; the label without ".service" does not match.
        QTest::newRow("show bare label") << 1 << QStringList{"show", label}
                                         << QStringLiteral("show may only address ") + unit;
        // The refusal texts speak of launchd although the commands are systemctl's, and they are
        // compared word for word. daemon-reload and start both count as loading a job, while
        // restart and stop of the own unit pass.
        QTest::newRow("daemon-reload") << 1 << QStringList{"daemon-reload"}
                                       << QStringLiteral("an isolated instance never loads a launchd job");
        QTest::newRow("start") << 1 << QStringList{"start", unit}
                               << QStringLiteral("an isolated instance never loads a launchd job");
        QTest::newRow("list") << 1 << QStringList{"list-units"} << QString();
        // A plain list passes, but with a unit it is refused, even when the unit is the instance's
        // own.
        QTest::newRow("list with unit") << 1 << QStringList{"list-units", unit}
                                        << QStringLiteral("list takes no label in isolated mode");
        QTest::newRow("enable") << 1 << QStringList{"enable", unit}
                                << QStringLiteral("subcommand enable is not permitted in isolated mode");
        QTest::newRow("link") << 1 << QStringList{"link", "/x/y.service"}
                              << QStringLiteral("subcommand link is not permitted in isolated mode");
        // Naming the production job is checked before the subcommand. This command would be
        // refused as a list with a label anyway, yet the reason expected is the production one.
        QTest::newRow("production unit first") << 1 << QStringList{"list-units", "com.vorlix.daemon.service"}
                                               << QStringLiteral("names the production launchd job (com.vorlix.daemon.service)");
        // The older job name is recognised inside a path too, and again before "cat" itself is
        // judged.
        QTest::newRow("legacy path") << 1 << QStringList{"cat", "/a/com.qev.mossy-lantern-daemon"}
                                     << QStringLiteral("names the production launchd job (/a/com.qev.mossy-lantern-daemon)");
        // Listing addresses no job, so it needs no label and passes even in quarantine.
        QTest::newRow("quarantined list") << 2 << QStringList{"list-units"} << QString();
        QTest::newRow("quarantined show") << 2 << QStringList{"show", unit}
                                          << QStringLiteral("no isolated launchd label can be derived for home /iso/.vorlix");
        // The missing label is reported before the subcommand is judged: "enable" gives this
        // reason here, but "not permitted" in the labelled row above.
        QTest::newRow("quarantined enable") << 2 << QStringList{"enable"}
                                            << QStringLiteral("no isolated launchd label can be derived for home /iso/.vorlix");
    }
    void verdict()
    {
        QFETCH(int, which);
        QFETCH(QStringList, args);
        QFETCH(QString, refusal);
        // Stays empty when which is 0, and that is how production is expressed.
        std::optional<Context> c;
        if (which == 1)
            c = labelledContext();
        else if (which == 2)
            c = quarantinedContext();
        const LaunchctlVerdict expected = refusal.isEmpty() ? LaunchctlVerdict::allow() : LaunchctlVerdict::refuse(refusal);
        QCOMPARE(DesktopIsolation::launchctlVerdict(args, c), expected);
    }

    void labelsAndUnitPaths()
    {
        QCOMPARE(DesktopIsolation::launchLabel(), QStringLiteral("com.vorlix.daemon"));
        // In production the unit file is expected below the temporary home's xdg/config folder,
        // not below ".config".
        QCOMPARE(DesktopIsolation::daemonPlistPath(TempHome::current()->home()),
                 TempHome::current()->path(QStringLiteral("xdg/config/systemd/user/com.vorlix.daemon.service")));
        DesktopIsolation::setContextForTesting(labelledContext());
        QCOMPARE(DesktopIsolation::launchLabel(), label);
        // An isolated instance leaves the home it is handed aside and builds the path from the
        // context's account home, so a caller passing another home cannot lead it to that home's
        // unit.
        QCOMPARE(DesktopIsolation::daemonPlistPath(QStringLiteral("/ignored")),
                 QStringLiteral("/iso/.config/systemd/user/") + label + QStringLiteral(".service"));
        DesktopIsolation::setContextForTesting(quarantinedContext());
        // In quarantine the label ends in "unavailable" instead of 12 hex digits, so it cannot
        // equal a derived one.
        QCOMPARE(DesktopIsolation::launchLabel(), QStringLiteral("com.vorlix.daemon.test.unavailable"));
    }

    void runLaunchctlRefusesAndKeepsTheLastTwoHundred()
    {
        DesktopIsolation::setContextForTesting(labelledContext());
        int spawned = 0;
        // Counts the commands that get through; the text comes back only when capture was asked
        // for.
        DesktopIsolation::setLaunchctlSpawner([&](const QStringList &, bool capture) {
            ++spawned;
            return DesktopIsolation::LaunchctlResult{0, capture ? QStringLiteral("out") : QString()};
        });
        QCOMPARE(DesktopIsolation::runLaunchctl({"show", unit}, true), (DesktopIsolation::LaunchctlResult{0, "out"}));
        QCOMPARE(spawned, 1);
        // 201 refusals, numbered 0 to 200, are one more than the log keeps: number 0 drops out, so
        // the first entry is 1 and the last is 200. Each returns status 125 with no output.
        for (int i = 0; i < 201; ++i) {
            const auto r = DesktopIsolation::runLaunchctl({"enable", QString::number(i)});
            QCOMPARE(r, (DesktopIsolation::LaunchctlResult{125, QString()}));
        }
        // Still the one allowed command from above: a refused one never reaches the spawner.
        QCOMPARE(spawned, 1);
        const QStringList log = DesktopIsolation::launchctlRefusals();
        QCOMPARE(log.size(), 200);
        // The log holds the command as systemctl would have been given it, followed by the reason
        // from the verdict.
        QCOMPARE(log.first(), QStringLiteral("systemctl --user enable 1 REFUSED in isolated mode: subcommand enable is "
                                             "not permitted in isolated mode"));
        QVERIFY(log.last().startsWith(QStringLiteral("systemctl --user enable 200 ")));
    }

    void spawnRunsSystemctlUser_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QByteArray>("stdoutBytes");
        QTest::addColumn<bool>("capture");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("output");
        QTest::newRow("captured") << int(ProcessResult::Outcome::Exited) << QByteArray("Id=x\n") << true << 3
                                  << QStringLiteral("Id=x\n");
        QTest::newRow("not captured") << int(ProcessResult::Outcome::Exited) << QByteArray("Id=x\n") << false << 3
                                      << QString();
        // Bytes that are not valid UTF-8 give an empty output, while the exit status is still
        // reported.
        QTest::newRow("bad utf8") << int(ProcessResult::Outcome::Exited) << QByteArray("\xff\xfe") << true << 3 << QString();
        // A command that did not run to its end gives -1 and no output. The time limit row has
        // partial output, which must be dropped so that it cannot be taken for a full answer.
        QTest::newRow("cannot start") << int(ProcessResult::Outcome::FailedToStart) << QByteArray() << true << -1
                                      << QString();
        QTest::newRow("time limit") << int(ProcessResult::Outcome::TimedOut) << QByteArray("partial") << true << -1
                                    << QString();
    }
    void spawnRunsSystemctlUser()
    {
        QFETCH(int, outcome);
        QFETCH(QByteArray, stdoutBytes);
        QFETCH(bool, capture);
        QFETCH(int, status);
        QFETCH(QString, output);
        FakeProcessRunner runner([&](const ProcessRequest &) {
            // Exit code 3 is set for every row, also where the outcome says that the process never
            // started or ran out of time. Those rows therefore prove that the code is ignored
            // unless the process exited.
            ProcessResult r = FakeProcessRunner::exited(3, stdoutBytes);
            r.outcome = ProcessResult::Outcome(outcome);
            return r;
        });
        const auto result = DesktopIsolation::spawnLaunchctl({"show", unit}, capture, runner);
        QCOMPARE(result, (DesktopIsolation::LaunchctlResult{status, output}));
        const ProcessRequest request = runner.requests().constFirst();
        QCOMPARE(request.program, QStringLiteral("systemctl"));
        // "--user" is put in front of the caller's arguments, so the command goes to the user's
        // service manager and not the system's.
        QCOMPARE(request.arguments, (QStringList{"--user", "show", unit}));
        // Without a time limit, a systemctl that hangs would hold its caller for good.
        QVERIFY(request.timeout.count() > 0);
    }

    void hostActions()
    {
        // A new host action changes this count. The round trip below then shows that its name can
        // be read back.
        QCOMPARE(DesktopIsolation::allHostActions().size(), 8);
        for (auto action : DesktopIsolation::allHostActions())
            QCOMPARE(DesktopIsolation::hostActionFromName(DesktopIsolation::hostActionName(action)), action);
        // Names are matched with their case, so a leading capital makes this one unknown.
        QVERIFY(!DesktopIsolation::hostActionFromName(QStringLiteral("AppUpdateInstall")));
        QVERIFY(DesktopIsolation::permits(DesktopIsolation::HostAction::uninstall));
        DesktopIsolation::setContextForTesting(labelledContext());
        // No exception is made for a labelled and sealed context: isolation alone refuses every
        // action in the list.
        for (auto action : DesktopIsolation::allHostActions())
            QVERIFY(!DesktopIsolation::permits(action));
    }

    void daemonCommands_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("isolatedAnswer");
        QTest::newRow("empty") << QStringList{} << true;
        QTest::newRow("update") << QStringList{"update"} << false;
        // Uninstalling is judged by its flag: without "--execute" the command stays allowed, and
        // with it the command is refused wherever the flag stands.
        QTest::newRow("uninstall dry") << QStringList{"uninstall"} << true;
        QTest::newRow("uninstall execute") << QStringList{"uninstall", "--yes", "--execute"} << false;
        QTest::newRow("daemon") << QStringList{"daemon"} << true;
        QTest::newRow("daemon status") << QStringList{"daemon", "status"} << true;
        // For "daemon" the second word decides. The three that install, remove or restart the
        // service are refused, while "status" and the bare command pass.
        QTest::newRow("install-service") << QStringList{"daemon", "install-service"} << false;
        QTest::newRow("remove-service") << QStringList{"daemon", "remove-service"} << false;
        QTest::newRow("restart-transaction") << QStringList{"daemon", "restart-transaction"} << false;
        QTest::newRow("status") << QStringList{"status"} << true;
        QTest::newRow("storage scan") << QStringList{"clean", "--json", "--progress"} << true;
        QTest::newRow("cache clear") << QStringList{"clean"} << true;
        // Only the deep form of "clean" is refused; scanning and clearing the cache stay open to
        // an isolated instance.
        QTest::newRow("deep clean") << QStringList{"clean", "--deep", "--yes"} << false;
    }
    void daemonCommands()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, isolatedAnswer);
        // Checked before the context is forced: in production every row is permitted, also those
        // refused below.
        QVERIFY(DesktopIsolation::permitsDaemonCommand(args));
        DesktopIsolation::setContextForTesting(labelledContext());
        QCOMPARE(DesktopIsolation::permitsDaemonCommand(args), isolatedAnswer);
    }

    void sealViolation_data()
    {
        QTest::addColumn<bool>("require");
        QTest::addColumn<QString>("bundle");
        QTest::addColumn<int>("which");  // 1 sealed+label inside, 3 sealed+label outside, 2 quarantined unsealed, 4 sealed no label
        QTest::addColumn<QString>("message");
        const QString prod = QStringLiteral("com.quindarvel.vorlix-status");
        // Without VORLIX_DESKTOP_REQUIRE_SEALED nothing is checked, so a production bundle in a
        // quarantined, unsealed context raises no complaint.
        QTest::newRow("not required") << false << prod << 2 << QString();
        // The context is sound in this row, so the bundle identifier alone causes the violation.
        QTest::newRow("production bundle") << true << prod << 1
            << QStringLiteral("VORLIX_DESKTOP_REQUIRE_SEALED=1 but this bundle carries the production identifier "
                              "com.quindarvel.vorlix-status; an isolated instance needs its own, or it shares the "
                              "installed app's preferences domain, login item and notification records");
        QTest::newRow("sealed inside") << true << QStringLiteral("dev.bundle") << 1 << QString();
        // The label and seal are still in place here; only the Vorlix home has moved out of /iso,
        // and that is enough for a violation.
        QTest::newRow("outside account home") << true << QStringLiteral("dev.bundle") << 3
            << QStringLiteral("VORLIX_DESKTOP_REQUIRE_SEALED=1 but VORLIX_HOME (/elsewhere/.vorlix) is outside the "
                              "isolated account home (/iso)");
        // An empty bundle name is passed as nullopt, so a missing identifier is no violation in
        // itself and the check goes on to the context.
        QTest::newRow("sealed without label") << true << QString() << 4
            << QStringLiteral("VORLIX_DESKTOP_REQUIRE_SEALED=1 but VORLIX_HOME resolves to the account's real Vorlix home");
        // This context has no label either, so the row also fixes the order: the home directory is
        // judged before the label.
        QTest::newRow("not sealed") << true << QString() << 2
            << QStringLiteral("VORLIX_DESKTOP_REQUIRE_SEALED=1 but this process's home directory is the account's real "
                              "one; launch with HOME pointing at the isolated account home");
    }
    void sealViolation()
    {
        QFETCH(bool, require);
        QFETCH(QString, bundle);
        QFETCH(int, which);
        QFETCH(QString, message);
        Context c = labelledContext();
        if (which == 2)
            c = quarantinedContext();
        if (which == 3)
            c.vorlixHome = QStringLiteral("/elsewhere/.vorlix");
        if (which == 4)
            c.launchLabel.reset();
        QProcessEnvironment env;
        if (require)
            env.insert(QStringLiteral("VORLIX_DESKTOP_REQUIRE_SEALED"), QStringLiteral("1"));
        const auto got = DesktopIsolation::sealViolation(c, env, bundle.isEmpty() ? std::nullopt : std::optional(bundle));
        // No violation and an empty text compare as equal, so rows with an empty message expect
        // nullopt.
        QCOMPARE(got.value_or(QString()), message);
    }

    // The violation has to be found before seal() acts. A process turned down halfway would leave
    // folders behind or run on with a changed HOME.
    void sealWithViolationChangesNothing()
    {
        auto *t = TempHome::current();
        const Context c = contextIn(t->path(QStringLiteral("v1")));
        DesktopIsolation::setContextForTesting(c);
        QProcessEnvironment env;
        env.insert(QStringLiteral("VORLIX_DESKTOP_REQUIRE_SEALED"), QStringLiteral("1"));
        const auto outcome = DesktopIsolation::seal(env, QStringLiteral("com.quindarvel.vorlix-status"));
        QCOMPARE(outcome.kind, DesktopIsolation::SealOutcome::Kind::violation);
        QVERIFY(!QFileInfo::exists(c.stateDirectory));
        QCOMPARE(qEnvironmentVariable("HOME"), t->home());
    }

    void sealSetsUpTheInstance()
    {
        auto *t = TempHome::current();
        t->setEnv("VORLIX_DESKTOP_ISOLATED", QStringLiteral("1"));
        t->setEnv("VORLIX_HOME", t->path(QStringLiteral("sealed/.vorlix")));
        // Two variables that the environment plan removes are planted here, so that their absence
        // after sealing proves something.
        t->setEnv("TMUX", QStringLiteral("/tmp/tmux-0/default,1,2"));
        t->setEnv("DAEMON_TOKEN", QStringLiteral("secret"));
        const auto c = DesktopIsolation::current();
        QVERIFY(c && c->sealed && c->launchLabel);
        // The account home is the HOME it was started with, which exists.
        QCOMPARE(c->accountHome, t->home());
        // Mode 0755 on purpose: it is wider than owner-only, so it would show if sealing tightened
        // a home folder that already existed.
        const QFileDevice::Permissions homeMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
            | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
        QVERIFY(QFile::setPermissions(t->home(), homeMode));
        const auto outcome = DesktopIsolation::seal(QProcessEnvironment::systemEnvironment(), QStringLiteral("dev.bundle"));
        QCOMPARE(outcome, DesktopIsolation::SealOutcome::sealedWith(*c));
        // These two are created by seal() and must be closed to group and others from the start.
        for (const QString &folder : {c->stateDirectory, c->tmuxSocketDirectory}) {
            QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
            QCOMPARE(QFile::permissions(folder), ownerOnly());
        }
        // The user flags describe what this process may do and were not part of homeMode, so they
        // are taken out before comparing.
        QCOMPARE(QFile::permissions(t->home()) & ~QFileDevice::Permissions(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                 homeMode);
        // seal() changes the process's own environment, not just a copy, so children started later
        // inherit the cleaned one.
        QVERIFY(!qEnvironmentVariableIsSet("TMUX"));
        QVERIFY(!qEnvironmentVariableIsSet("DAEMON_TOKEN"));
        QCOMPARE(qEnvironmentVariable("TMUX_TMPDIR"), c->tmuxSocketDirectory);
        QCOMPARE(qEnvironmentVariable("VORLIX_HOME_INTENTIONAL"), QStringLiteral("1"));

        QFile file(c->stateDirectory + QStringLiteral("/isolation.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const auto json = nlohmann::json::parse(file.readAll().toStdString());
        std::vector<std::string> keys;
        for (auto it = json.begin(); it != json.end(); ++it)
            keys.push_back(it.key());
        // Parsing sorts the keys, so this comparison proves which keys are present but not their
        // order in the file.
        QCOMPARE(keys, (std::vector<std::string>{"accountHome", "appHome", "launchLabel", "pid", "preferences",
                                                 "sealed", "tmuxSocketDirectory", "vorlixHome"}));
        QCOMPARE(json["pid"].get<int64_t>(), int64_t(::getpid()));
        QCOMPARE(json["sealed"].get<bool>(), true);
        QCOMPARE(QString::fromStdString(json["launchLabel"].get<std::string>()), *c->launchLabel);
        QCOMPARE(QString::fromStdString(json["preferences"].get<std::string>()),
                 c->stateDirectory + QStringLiteral("/preferences.ini"));
        QCOMPARE(QString::fromStdString(json["appHome"].get<std::string>()), t->home());
        // Sorted keys also in the text itself.
        file.seek(0);
        // Read again as plain text, because the parsed object would list its keys in order
        // whatever the file looked like.
        const QByteArray text = file.readAll();
        QVERIFY(text.indexOf("\"accountHome\"") < text.indexOf("\"vorlixHome\""));
        // The derived socket folder lies directly in /tmp, outside the temporary home, so it has
        // to be removed by hand.
        QDir(c->tmuxSocketDirectory).removeRecursively();
    }

    void missingAccountHomeIsCreatedPrivate()
    {
        auto *t = TempHome::current();
        Context c = contextIn(t->path(QStringLiteral("fresh")));
        // The account home becomes a folder that does not exist yet, the opposite of
        // sealSetsUpTheInstance(), where an existing one keeps its mode.
        c.accountHome += QStringLiteral("/account-home");
        DesktopIsolation::setContextForTesting(c);
        // seal() rewrites these variables for the whole process and init() restores neither, so
        // they are saved here and put back right after the call.
        const QString home = qEnvironmentVariable("HOME");
        const QString vorlixHome = qEnvironmentVariable("VORLIX_HOME");
        QCOMPARE(DesktopIsolation::seal(QProcessEnvironment()).kind, DesktopIsolation::SealOutcome::Kind::sealed);
        t->setEnv("HOME", home);
        t->setEnv("VORLIX_HOME", vorlixHome);
        QCOMPARE(QFile::permissions(c.accountHome), ownerOnly());
    }

    void keychainGuards()
    {
        int calls = 0;
        // The three functions stand in the order read, add, delete. They share one counter, so the
        // test can tell whether any of them was reached.
        IsolatedKeychain::setBackend({
            [&](const IsolatedKeychain::Query &, QByteArray *out) { ++calls; *out = "v"; return IsolatedKeychain::Success; },
            [&](const IsolatedKeychain::Query &, const QByteArray &) { ++calls; return IsolatedKeychain::Success; },
            [&](const IsolatedKeychain::Query &) { ++calls; return IsolatedKeychain::Success; },
        });
        const IsolatedKeychain::Query q{QStringLiteral("svc"), QStringLiteral("acct")};
        QByteArray data;
        QCOMPARE(IsolatedKeychain::copyMatching(q, &data), IsolatedKeychain::Success);
        QCOMPARE(data, QByteArray("v"));
        QCOMPARE(IsolatedKeychain::add(q, "x"), IsolatedKeychain::Success);
        QCOMPARE(IsolatedKeychain::remove(q), IsolatedKeychain::Success);
        QCOMPARE(calls, 3);

        DesktopIsolation::setContextForTesting(labelledContext());
        // Emptied so that the "v" read above cannot hide whether the isolated read leaves the
        // buffer alone.
        data.clear();
        QCOMPARE(IsolatedKeychain::copyMatching(q, &data), IsolatedKeychain::ItemNotFound);
        QCOMPARE(IsolatedKeychain::add(q, "x"), IsolatedKeychain::InteractionNotAllowed);
        QCOMPARE(IsolatedKeychain::remove(q), IsolatedKeychain::ItemNotFound);
        // Still 3: isolation answers by itself and never asks the backend. Reading and deleting
        // look like a missing item, while adding is refused openly so the caller knows that
        // nothing was stored.
        QCOMPARE(calls, 3);
        QVERIFY(data.isEmpty());
    }

    // With no backend the answers are the same as under isolation, though no context is forced. A
    // null output pointer must be accepted on this path.
    void noBackendMeansNotFound()
    {
        const IsolatedKeychain::Query q{QStringLiteral("svc"), QStringLiteral("acct")};
        QCOMPARE(IsolatedKeychain::copyMatching(q, nullptr), IsolatedKeychain::ItemNotFound);
        QCOMPARE(IsolatedKeychain::add(q, "x"), IsolatedKeychain::InteractionNotAllowed);
    }

    void isolatedDeviceID()
    {
        Context c = labelledContext();
        c.stateDirectory = TempHome::current()->path(QStringLiteral("device/state"));
        QVERIFY(QDir().mkpath(c.stateDirectory));
        {
            // The inner scope closes the file, so the text is on disk before the id is read; the
            // blanks and newline around it have to be trimmed.
            QFile f(c.deviceIDPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("  abc \n");
        }
        QCOMPARE(IsolatedKeychain::isolatedDeviceID(c), QStringLiteral("abc"));

        // An empty file counts as no id: a fresh one is generated in lower case without braces and
        // written back.
        QFile::resize(c.deviceIDPath(), 0);
        const QString fresh = IsolatedKeychain::isolatedDeviceID(c);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                    .match(fresh).hasMatch());
        QFile f(c.deviceIDPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), fresh.toUtf8());
        // The file existed before with whatever mode it was created with; after the rewrite only
        // the owner may read and write it (0x0600 in Qt's digits).
        QCOMPARE(f.permissions() & 0x0777, QFileDevice::Permissions(0x0600));
        QCOMPARE(IsolatedKeychain::isolatedDeviceID(c), fresh);
    }

    // A state folder that is a symbolic link could lead to files of someone else's choosing, so
    // neither reading nor writing may go through it.
    void stateFolderThatIsALinkIsNotTrusted()
    {
        auto *t = TempHome::current();
        const QString elsewhere = t->path(QStringLiteral("planted"));
        QVERIFY(QDir().mkpath(elsewhere));
        QFile planted(elsewhere + QStringLiteral("/device-id"));
        QVERIFY(planted.open(QIODevice::WriteOnly));
        planted.write("planted-id");
        planted.close();
        Context c = labelledContext();
        c.stateDirectory = t->path(QStringLiteral("state-link"));
        QVERIFY(QFile::link(elsewhere, c.stateDirectory));
        const QString id = IsolatedKeychain::isolatedDeviceID(c);
        QVERIFY(id != QStringLiteral("planted-id"));
        // The id stays the same for the run although it was not stored behind the link.
        QCOMPARE(IsolatedKeychain::isolatedDeviceID(c), id);
        // "planted-id" is 10 bytes long; a generated id has 36, so writing through the link would
        // change the size.
        QCOMPARE(QFileInfo(elsewhere + QStringLiteral("/device-id")).size(), qint64(10));
    }

    void unwritableDeviceIDStaysStableForTheRun()
    {
        Context c = labelledContext();
        // The state "folder" is a file, so nothing can be written below it.
        c.stateDirectory = TempHome::current()->path(QStringLiteral("not-a-folder"));
        QFile blocker(c.stateDirectory);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // When the id cannot be saved, a generated one is still returned and kept in memory.
        // Without that, each call would give another id and the instance would look like a new
        // device every time.
        const QString first = IsolatedKeychain::isolatedDeviceID(c);
        QVERIFY(!first.isEmpty());
        QVERIFY(!QFileInfo::exists(c.deviceIDPath()));
        QCOMPARE(IsolatedKeychain::isolatedDeviceID(c), first);
    }
};

VORLIX_TEST_MAIN_CORE(DesktopIsolationGuardsTest)
#include "DesktopIsolationGuardsTest.moc"
