/*
 * Exercises the rules for provisioning a background daemon: whether its binary may be trusted, how
 * it is restarted, whether its service unit matches the install, and how long to wait for its
 * socket. Files are really written, under a temporary home, while the service manager is mostly
 * replaced by lambdas that return canned output. FakeService plays that manager for the restart
 * cases and logs the calls, so a test can check what was done as well as the result. Larger sets
 * of similar cases are rows in a _data slot, which Qt Test runs before the slot of the same name.
 */
#include "support/TestMain.h"

#include <DaemonProvisionCore/DaemonReloadGate.h>
#include <DaemonProvisionCore/DaemonRestart.h>
#include <DaemonProvisionCore/DaemonSocketReadiness.h>
#include <DaemonProvisionCore/DaemonTrust.h>
#include <DaemonProvisionCore/PidEtime.h>
#include <DaemonProvisionCore/ReleaseSignature.h>
#include <DaemonProvisionCore/ServiceDefinition.h>
#include <DaemonProvisionCore/SocketReadinessWait.h>

#include <Platform/AtomicFileWriter.h>

#include <QDir>
#include <QFile>

#include <openssl/evp.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace DaemonProvision;
using LaunchctlResult = DesktopIsolation::LaunchctlResult;

namespace {

// Builds the unit that the first row of serviceDefinition_data() accepts, and from which most of
// its rejected rows are cut. %2 stands twice in the template, so both home variables get the same
// value. The rows edit this text by literal search, so a change of wording here can turn an edit
// into a no-op: the row would then still hold a matching unit and fail.
QString unitText(const QString &bin, const QString &home, const QString &extra = {})
{
    return QStringLiteral("[Unit]\nDescription=Vorlix daemon\n\n[Service]\nType=simple\nExecStart=%1 daemon start\n"
                          "Restart=always\nEnvironment=\"VORLIX_HOME=%2\"\nEnvironment=MOSSY_LANTERN_HOME=%2\n%3"
                          "\n[Install]\nWantedBy=default.target\n")
        .arg(bin, home, extra);
}

// A clean-restart world: a unit that disappears after `activePolls` shows.
struct FakeService {
    // The verb of each service call in order, plus "terminate" when the process itself is ended.
    QStringList calls;
    // How many show calls still report the unit as active. With 3, three shows are active and the
    // later ones inactive; with 0 the unit is down from the start.
    int activePolls = 0;
    // Exit status of start only; the other verbs succeed.
    int startStatus = 0;
    qint64 pid = 4242;
    // Reported for whatever pid is asked about; a test changes it to put another program behind
    // the pid.
    QString exe = QStringLiteral("/home/u/.vorlix/bin/vorlix");
    // The lambdas capture this, so the FakeService must outlive the effects and stay where it is
    // while they are in use.
    CleanRestartEffects effects()
    {
        CleanRestartEffects e;
        e.runLaunchctl = [this](const QStringList &args) -> LaunchctlResult {
            // Logged before any branch, so a start that fails is recorded too. The argument list
            // must not be empty.
            calls.append(args.first());
            if (args.first() == QLatin1String("show")) {
                // The old value is compared and then lowered: with 1 left, this show is active and
                // the next is not. Below zero it still reads as inactive.
                const bool active = activePolls-- > 0;
                return {0, active ? QStringLiteral("MainPID=%1\nActiveState=active\n").arg(pid)
                                  : QStringLiteral("MainPID=0\nActiveState=inactive\n")};
            }
            if (args.first() == QLatin1String("start"))
                return {startStatus, {}};
            return {0, {}};
        };
        e.processPath = [this](int64_t) { return std::optional<QString>(exe); };
        e.terminate = [this](int64_t) { calls.append(QStringLiteral("terminate")); return true; };
        // Returns at once, so the case that polls until it gives up takes no real time.
        e.wait = [] {};
        return e;
    }
};

} // namespace

// Qt Test runs each private slot as a test, except that a name ending in _data only fills the
// table for its partner. Rename both together, or QFETCH finds no data.
class ProvisionRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signature();
    void daemonTrust_data();
    void daemonTrust();
    void restartPlanAndRender();
    void servicePid();
    void cleanRestart();
    void serviceDefinition_data();
    void serviceDefinition();
    void gatesAndReadiness();
    void etime_data();
    void etime();
};

// Makes a fresh Ed25519 key, since a test needs a private half to sign with, and walks one file
// through unsigned, signed, altered and badly signed states. The order matters: each check relies
// on the bytes and the signature left by the writes before it.
void ProvisionRulesTest::signature()
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"),
                                                            EVP_PKEY_free);
    unsigned char raw[32];
    // Goes in as the room available and comes back as the length written; a raw Ed25519 public key
    // is 32 bytes.
    size_t rawSize = sizeof(raw);
    QVERIFY(EVP_PKEY_get_raw_public_key(key.get(), raw, &rawSize) == 1);
    const auto verify = ed25519Verifier(QByteArray(reinterpret_cast<char *>(raw), int(rawSize)));
    auto sign = [&](const QByteArray &message) {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        unsigned char out[64];
        size_t size = sizeof(out);
        // The digest stays null because Ed25519 does its own hashing. OpenSSL accepts it only
        // through the one-shot EVP_DigestSign, not through update calls.
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get());
        EVP_DigestSign(ctx.get(), out, &size, reinterpret_cast<const unsigned char *>(message.constData()),
                       size_t(message.size()));
        return QByteArray(reinterpret_cast<char *>(out), int(size));
    };
    const QString exe = TempHome::current()->path(QStringLiteral("sig/vorlix"));
    QVERIFY(AtomicFileWriter::write(exe, "daemon bytes", 0755, 0700));
    QVERIFY(!hasTrustedReleaseSignature(exe, verify));  // no signature beside it
    QVERIFY(AtomicFileWriter::write(signaturePath(exe), sign("daemon bytes"), 0644, 0700));
    QVERIFY(hasTrustedReleaseSignature(exe, verify));
    QVERIFY(!hasTrustedReleaseSignature(exe));  // the built-in key did not sign it
    // The signature on disk still covers the earlier text, so one added character has to be enough
    // to break trust.
    QVERIFY(AtomicFileWriter::write(exe, "daemon bytes!", 0755, 0700));
    QVERIFY(!hasTrustedReleaseSignature(exe, verify));  // tampered
    // The signature is remade for the new contents and would pass but for the extra byte, which
    // makes it 65 bytes instead of 64.
    QVERIFY(AtomicFileWriter::write(signaturePath(exe), sign("daemon bytes!") + "x", 0644, 0700));
    QVERIFY(!hasTrustedReleaseSignature(exe, verify));  // trailing garbage
    QCOMPARE(releasePublicKey().size(), ed25519PublicKeySize);
}

// The daemon the package manager installed is trusted where it lies, and so
// is the home folder's copy of its exact bytes; a daemon that anyone but the
// system could have changed is not, nor is a copy of one. The test's own user
// stands for root as the system owner, so the layout can be built in a
// temporary folder; "home" is writable by others, as the user's folders are
// from the system's side.
void ProvisionRulesTest::daemonTrust_data()
{
    // A small command, empty for no change: chmod with an octal mode and a path, or chown or
    // append with a path. Paths are relative to the row's root and must hold no spaces, because
    // daemonTrust() splits the command at them.
    QTest::addColumn<QString>("change");
    // The file being judged; shipped is the installed one it may be a copy of. Where both are the
    // same, the file has to qualify by its own place, owner and modes.
    QTest::addColumn<QString>("checked");
    QTest::addColumn<QString>("shipped");
    QTest::addColumn<bool>("trusted");
    const QString tool = QStringLiteral("usr/bin/vorlix");
    const QString copy = QStringLiteral("home/.vorlix/bin/vorlix");
    const QString unpacked = QStringLiteral("home/usr/bin/vorlix");
    QTest::newRow("installed layout") << QString() << tool << tool << true;
    QTest::newRow("tool others may write") << QStringLiteral("chmod 0775 usr/bin/vorlix") << tool << tool << false;
    // The tool itself keeps mode 0755. A writable folder is enough to fail, since anyone could put
    // another file in its place.
    QTest::newRow("folder others may write") << QStringLiteral("chmod 0777 usr/bin") << tool << tool << false;
    // In a sticky folder, users cannot rename or remove entries that belong to others, so usr/bin
    // cannot be swapped although usr is open to all.
    QTest::newRow("shared folder with the sticky bit") << QStringLiteral("chmod 01777 usr") << tool << tool << true;
    QTest::newRow("tool owned by another user") << QStringLiteral("chown usr/bin/vorlix") << tool << tool << false;
    // The link lies in the writable home and still passes, so what counts is the file it leads to.
    QTest::newRow("link to the installed tool") << QString() << QStringLiteral("home/link") << tool << true;
    QTest::newRow("home copy of its bytes") << QString() << copy << tool << true;
    QTest::newRow("home copy changed") << QStringLiteral("append home/.vorlix/bin/vorlix") << copy << tool << false;
    QTest::newRow("home copy of a tool others may write") << QStringLiteral("chmod 0777 usr/bin") << copy << tool
                                                          << false;
    // Same bytes, owner and mode as the installed tool; only the open home folder above it makes
    // the difference.
    QTest::newRow("tool unpacked in the user's folder") << QString() << unpacked << unpacked << false;
    QTest::newRow("home copy of a tool in the user's folder") << QString() << copy << unpacked << false;
}

void ProvisionRulesTest::daemonTrust()
{
    QFETCH(QString, change);
    QFETCH(QString, checked);
    QFETCH(QString, shipped);
    QFETCH(bool, trusted);
    // The row's name is part of the path, so a mode or an edit from one row cannot leak into
    // another.
    const QString root = TempHome::current()->path(QStringLiteral("trust/") + QString::fromLatin1(QTest::currentDataTag()));
    const auto at = [&](const QString &relative) { return root + QLatin1Char('/') + relative; };
    const QByteArray bytes = "#!/bin/sh\necho daemon\n";
    for (const QString &file : {QStringLiteral("usr/bin/vorlix"), QStringLiteral("home/.vorlix/bin/vorlix"),
                                QStringLiteral("home/usr/bin/vorlix")})
        QVERIFY(AtomicFileWriter::write(at(file), bytes, 0755, 0755));
    QCOMPARE(::chmod(QFile::encodeName(root).constData(), 0755), 0);
    // Opened to everyone once the files are in place. The files below stay 0755, so rows under
    // home test the folder's mode and not their own.
    QCOMPARE(::chmod(QFile::encodeName(at(QStringLiteral("home"))).constData(), 0777), 0);
    QVERIFY(QFile::link(at(QStringLiteral("usr/bin/vorlix")), at(QStringLiteral("home/link"))));

    // The last word is the path. An empty change gives an empty target, and none of the branches
    // below is taken.
    const QString target = change.section(QLatin1Char(' '), -1);
    if (change.startsWith(QLatin1String("chmod"))) {
        // The second word is read in base 8, so "0775" becomes 509, the value chmod expects.
        const mode_t mode = mode_t(change.section(QLatin1Char(' '), 1, 1).toUInt(nullptr, 8));
        QCOMPARE(::chmod(QFile::encodeName(at(target)).constData(), mode), 0);
    } else if (change.startsWith(QLatin1String("chown"))) {
        // Ends only the current row; the other rows still run.
        if (::geteuid() != 0)
            QSKIP("only root can give a file to another user");
        QCOMPARE(::chown(QFile::encodeName(at(target)).constData(), 65534, 65534), 0);
    } else if (change.startsWith(QLatin1String("append"))) {
        QVERIFY(AtomicFileWriter::write(at(target), bytes + "# changed\n", 0755, 0755));
    }
    QCOMPARE(isTrustedDaemon(at(checked), at(shipped), ::getuid()), trusted);
    // Otherwise a file the test's user owns is the system's only when that user is root.
    if (::getuid() != 0)
        QVERIFY(!isTrustedDaemon(at(checked), at(shipped)));
}

// With false as the first argument the plan is to install, even when a script is at hand. With
// true a non-empty script path is required, and an empty string is refused just like no value.
void ProvisionRulesTest::restartPlanAndRender()
{
    QCOMPARE(restartPlan(false, QStringLiteral("/s.sh")), RestartPlan::installService());
    QCOMPARE(restartPlan(true, QString()), RestartPlan::refuse());
    QCOMPARE(restartPlan(true, std::nullopt), RestartPlan::refuse());
    QCOMPARE(restartPlan(true, QStringLiteral("/s.sh")), RestartPlan::transaction(QStringLiteral("/s.sh")));

    QStringList seen;
    // Makes a fake process runner with a fixed status and output. Those two are copied because the
    // returned lambda outlives this call; seen is held by reference so the test can read the last
    // arguments.
    auto runner = [&](int status, const QString &out) {
        return [&seen, status, out](const QString &, const QStringList &args) {
            seen = args;
            return ProcessRun{status, out};
        };
    };
    const QString script = QStringLiteral("#!/bin/bash\n# vorlix daemon restart transaction\n");
    QCOMPARE(renderRestartTransaction(QStringLiteral("/r"), QStringLiteral("/d"), QStringLiteral("/p"), runner(0, script)),
             std::optional<QString>(script));
    // Has to come before the next renders, which overwrite seen. The runner ignores its first
    // argument, so only the argument list is checked.
    QCOMPARE(seen, (QStringList{QStringLiteral("daemon"), QStringLiteral("restart-transaction"),
                                QStringLiteral("--daemon-bin"), QStringLiteral("/d"), QStringLiteral("--previous-bin"),
                                QStringLiteral("/p")}));
    // Success alone is not enough: the output must also look like the transaction script. The next
    // check is the reverse, the right text with exit status 1.
    QCOMPARE(renderRestartTransaction({}, {}, {}, runner(0, QStringLiteral("echo hi\n"))), std::nullopt);
    QCOMPARE(renderRestartTransaction({}, {}, {}, runner(1, script)), std::nullopt);
}

void ProvisionRulesTest::servicePid()
{
    // Spaces before the key are accepted. A pid of 0, an empty value and a missing key each mean
    // no process; systemd reports 0 for a unit that has no main process.
    QCOMPARE(launchdPid(QStringLiteral("ActiveState=active\n  MainPID=4242\n")), std::optional<int64_t>(4242));
    QCOMPARE(launchdPid(QStringLiteral("MainPID=0\n")), std::nullopt);
    QCOMPARE(launchdPid(QStringLiteral("MainPID=\n")), std::nullopt);
    QCOMPARE(launchdPid(QStringLiteral("ActiveState=active\n")), std::nullopt);
    QCOMPARE(supervisedDaemonPid(TempHome::current()->vorlixHome()), std::nullopt);
    // Both runners report status 0, so the pid in the output decides: 0 is not running, 9 is.
    QVERIFY(!daemonIsRunning(TempHome::current()->vorlixHome(),
                             [](const QStringList &) { return LaunchctlResult{0, QStringLiteral("MainPID=0\n")}; }));
    QVERIFY(daemonIsRunning(TempHome::current()->vorlixHome(),
                            [](const QStringList &) { return LaunchctlResult{0, QStringLiteral("MainPID=9\n")}; }));
    // The test's own process is a pid whose path is known for certain.
    QCOMPARE(runningProcessPath(QCoreApplication::applicationPid()),
             std::optional<QString>(QCoreApplication::applicationFilePath()));
}

// Each block starts with a new FakeService, so its call log is empty and its poll count is its
// own.
void ProvisionRulesTest::cleanRestart()
{
    {  // Another program behind the pid: nothing is stopped.
        FakeService s;
        s.activePolls = 100;
        s.exe = QStringLiteral("/usr/bin/other");
        const auto result = DaemonProvision::cleanRestart(QStringLiteral("/home/u/.vorlix/bin/vorlix"), s.effects());
        QCOMPARE(result, CleanRestartResult::failed(
                             QStringLiteral("launchd reported PID 4242, but it was not the expected daemon executable")));
        // The whole log is compared, which proves that neither stop, terminate nor start followed
        // the one show.
        QCOMPARE(s.calls, QStringList{QStringLiteral("show")});
    }
    {  // Stops, waits until gone, starts.
        FakeService s;
        // Three shows find the unit active and the next finds it gone, which is what lets the
        // start go ahead.
        s.activePolls = 3;
        QCOMPARE(DaemonProvision::cleanRestart(s.exe, s.effects()), CleanRestartResult::success());
        QVERIFY(s.calls.contains(QStringLiteral("terminate")));
        QCOMPARE(s.calls.last(), QStringLiteral("start"));
    }
    {  // Not loaded at all; the start fails.
        FakeService s;
        // activePolls stays 0, so the first show reports pid 0: there is no process to terminate,
        // yet stop is still sent before the failing start.
        s.startStatus = 5;
        QCOMPARE(DaemonProvision::cleanRestart(s.exe, s.effects()),
                 CleanRestartResult::failed(QStringLiteral("launchctl bootstrap failed (exit 5)")));
        QVERIFY(s.calls.contains(QStringLiteral("stop")));
        QVERIFY(!s.calls.contains(QStringLiteral("terminate")));
    }
    {  // Never goes away: 20 polls, no start.
        FakeService s;
        s.activePolls = 1000;
        QCOMPARE(DaemonProvision::cleanRestart(s.exe, s.effects()),
                 CleanRestartResult::failed(QStringLiteral("launchd did not finish removing the old daemon job")));
        // The 20 polls and two more shows outside them. The 1000 active polls outlast them all, so
        // the unit never looks gone.
        QCOMPARE(s.calls.count(QStringLiteral("show")), 22);
        QVERIFY(!s.calls.contains(QStringLiteral("start")));
    }
}

void ProvisionRulesTest::serviceDefinition_data()
{
    // serviceDefinition() spells out the same two paths; change them together, or the first row
    // stops matching.
    const QString bin = QStringLiteral("/home/u/.vorlix/bin/vorlix");
    const QString home = QStringLiteral("/home/u/.vorlix");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matches");
    QTest::newRow("written by the tool") << unitText(bin, home) << true;
    QTest::newRow("quoted path with space")
        << unitText(QStringLiteral("\"/home/u/my dir/vorlix\""), QStringLiteral("/home/u/my dir")).replace(
               QStringLiteral("/home/u/.vorlix/bin/vorlix"), QString())
        << false;
    QTest::newRow("other home") << unitText(bin, QStringLiteral("/elsewhere")) << false;
    // A home that differs only by its final slash is refused, so the unit must carry the path
    // exactly as the install names it.
    QTest::newRow("trailing slash") << unitText(bin, home + QLatin1Char('/')) << false;
    QTest::newRow("only VORLIX_HOME")
        << unitText(bin, home).remove(QStringLiteral("Environment=MOSSY_LANTERN_HOME=/home/u/.vorlix\n")) << false;
    QTest::newRow("fourth argument") << unitText(bin, home).replace(QStringLiteral("daemon start"),
                                                                    QStringLiteral("daemon start --x"))
                                     << false;
    QTest::newRow("start before daemon") << unitText(bin, home).replace(QStringLiteral("daemon start"),
                                                                        QStringLiteral("start daemon"))
                                         << false;
    // With on-failure, systemd leaves the daemon down after a normal exit, so this does not count
    // as kept alive.
    QTest::newRow("not kept alive") << unitText(bin, home).replace(QStringLiteral("Restart=always"),
                                                                   QStringLiteral("Restart=on-failure"))
                                    << false;
    // The [Install] heading stays; without a target below it the unit would not be pulled in when
    // the session starts.
    QTest::newRow("not started with the session") << unitText(bin, home).remove(QStringLiteral("WantedBy=default.target\n"))
                                                  << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("not a unit") << QStringLiteral("<plist></plist>") << false;
}

void ProvisionRulesTest::serviceDefinition()
{
    QFETCH(QString, text);
    const QString path = TempHome::current()->path(QStringLiteral("units/com.vorlix.daemon.service"));
    QVERIFY(AtomicFileWriter::write(path, text.toUtf8(), 0644, 0755));
    // QTEST fetches the expected value from the named column itself, so only text needs a QFETCH.
    QTEST(plistMatchesInstall(path, QStringLiteral("/home/u/.vorlix/bin/vorlix"), QStringLiteral("/home/u/.vorlix")),
          "matches");
}

void ProvisionRulesTest::gatesAndReadiness()
{
    // With true first, the time must reach the limit: 299.9 of 300 is refused and exactly 300
    // passes. With false first there is no wait, and 0 passes.
    QVERIFY(!DaemonReloadGate::mayReload(true, 299.9, 300));
    QVERIFY(DaemonReloadGate::mayReload(true, 300.0, 300));
    QVERIFY(DaemonReloadGate::mayReload(false, 0, 300));
    // Repair needs false first and a count still below the limit: 2 of 3 goes ahead, 3 of 3 does
    // not.
    QVERIFY(!DaemonReloadGate::shouldRepair(true, 0, 3));
    QVERIFY(!DaemonReloadGate::shouldRepair(false, 3, 3));
    QVERIFY(DaemonReloadGate::shouldRepair(false, 2, 3));
    // The first flag outranks the second: false with true is still notRunning.
    QCOMPARE(DaemonSocketReadiness::decide(false, true), DaemonSocketReadiness::notRunning);
    QCOMPARE(DaemonSocketReadiness::decide(true, true), DaemonSocketReadiness::ready);
    QCOMPARE(DaemonSocketReadiness::decide(true, false), DaemonSocketReadiness::waitAndRecheck);
    // Stop covers two outcomes, the first flag being true and the attempts being used up; 9 of 10
    // still retries, 10 of 10 does not.
    QCOMPARE(SocketReadinessWait::decide(false, 9, 10), SocketReadinessWait::Action::retry);
    QCOMPARE(SocketReadinessWait::decide(false, 10, 10), SocketReadinessWait::Action::stop);
    QCOMPARE(SocketReadinessWait::decide(true, 0, 10), SocketReadinessWait::Action::stop);
    // The attempts shrink as the age grows, from 100 at 0 to 34 at 20 and 10 at 27, and are still
    // 10 at 100. A missing or negative age also gets 10.
    const QList<std::pair<std::optional<double>, int>> ages{
        {std::nullopt, 10}, {-1.0, 10}, {0.0, 100}, {20.0, 34}, {27.0, 10}, {100.0, 10}};
    for (const auto &[age, attempts] : ages)
        QCOMPARE(SocketReadinessWait::maxAttempts(age), attempts);
}

// The texts follow the elapsed time printed by ps: minutes and seconds, with hours and then days
// in front. 05:07 is 5 * 60 + 7 = 307, and 07:09 is 429.
void ProvisionRulesTest::etime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("seconds");  // -1: none
    QTest::newRow("mm:ss") << "05:07" << 307.0;
    QTest::newRow("hh:mm:ss") << "00:01:05" << 65.0;
    QTest::newRow("days") << "1-00:00:00" << 86400.0;
    QTest::newRow("padded") << " 07:09\n" << 429.0;
    // A bare number is refused and not read as seconds.
    QTest::newRow("one piece") << "42" << -1.0;
    QTest::newRow("four pieces") << "1:2:3:4" << -1.0;
    QTest::newRow("bad days") << "x-00:01" << -1.0;
    QTest::newRow("empty") << "" << -1.0;
}

void ProvisionRulesTest::etime()
{
    QFETCH(QString, text);
    QFETCH(double, seconds);
    // A negative number in the table means no result, which lets a plain double column describe an
    // optional; a real elapsed time is not negative.
    QCOMPARE(PidEtime::parseSeconds(text), seconds < 0 ? std::nullopt : std::optional<double>(seconds));
}

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included here, after the
// class.
VORLIX_TEST_MAIN_CORE(ProvisionRulesTest)
#include "ProvisionRulesTest.moc"
