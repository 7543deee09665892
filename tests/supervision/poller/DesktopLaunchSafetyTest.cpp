/*
 * Checks home, installation and location rules as plain function calls on fixed paths, then starts
 * a probe program as child processes and judges them from outside. The evidence is what a child
 * prints, its exit code and the pid in the home's lock file. Each process test builds on an empty
 * home from init(), starts children through start(), and follows them with waitForLine() and
 * lockHolder(). Processes still alive at the end of a passing test move into m_started, which
 * cleanup() kills before the next test gets its home.
 */
#include "support/TestMain.h"
#include "support/TestTime.h"
#include "support/TestWait.h"

#include <DaemonProvisionCore/DevHomeMigration.h>
#include <Platform/OpenUrlHandoff.h>
#include <Supervision/DesktopLaunchSafety.h>
#include <Supervision/SingleInstanceGuard.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

using namespace std::chrono_literals;

// The home choice rules, and the launch-safety step in real processes of a
// small program that starts the way the app does, on one temporary home.
class DesktopLaunchSafetyTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each data row as well as each plain test, so the
    // rows of one table don't share a lock file or a running probe.
    void init();
    void cleanup();
    void defaultDevHome();
    void isolatedHome_data();
    void isolatedHome();
    void installedCopy_data();
    void installedCopy();
    void transientLocation_data();
    void transientLocation();
    void secondStartRaisesTheFirst();
    void aStartingInstanceIsRaisedNotEnded_data();
    void aStartingInstanceIsRaisedNotEnded();
    void openedUrlReachesTheInstanceOfItsHome();
    void instanceOfAReplacedExecutableIsEnded();
    void startsOfOneAppImageShareTheInstance();
    void brokenSealEnds78();
    void refusedBesideALiveInstanceSaysWhy();

private:
    // Returns without waiting for the child to come up, and the caller owns the result. If a check
    // fails and the test returns early, destroying the QProcess kills the child.
    std::unique_ptr<QProcess> start(const QString &program, const QStringList &extraEnvironment = {},
                                    const QStringList &arguments = {});
    // Consumes the child's standard output: text read during one call is gone for the next, so
    // wait for lines in the order they are printed.
    static bool waitForLine(QProcess &process, const QByteArray &line, int timeoutMs = 20000);
    // Gives the pid written in the lock file, 0 if the content is no number, or -1 if the file
    // can't be opened. Neither fallback equals the pid of a running child.
    int lockHolder() const;
    QString m_home;
    // Children that outlive the test body. Moving one here empties the test's own pointer, so it
    // has to be the last use of that pointer.
    std::vector<std::unique_ptr<QProcess>> m_started;
};

void DesktopLaunchSafetyTest::init()
{
    m_home = TempHome::current()->path(QStringLiteral("launch-home"));
    QDir(m_home).removeRecursively();
    QVERIFY(QDir().mkpath(m_home));
}

void DesktopLaunchSafetyTest::cleanup()
{
    for (auto &process : m_started) {
        if (process->state() != QProcess::NotRunning) {
            // Waiting after the kill makes sure the child is gone before the next init() deletes
            // and recreates the home it was using.
            process->kill();
            process->waitForFinished(5000);
        }
    }
    m_started.clear();
}

std::unique_ptr<QProcess> DesktopLaunchSafetyTest::start(const QString &program, const QStringList &extraEnvironment,
                                                         const QStringList &arguments)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VORLIX_HOME"), m_home);
    // A value inherited from the developer's shell would otherwise change how the probe starts.
    environment.remove(QStringLiteral("VORLIX_DESKTOP_ISOLATED"));
    // Applied after the defaults above, so an entry can replace VORLIX_HOME; the test with a
    // second home relies on that.
    for (const QString &assignment : extraEnvironment) {
        // Splits at the first '=', so a value may contain more of them.
        // "VORLIX_PROBE_STARTUP_MS=3500" gives the name before the sign and "3500" after it. Each
        // entry needs an '='.
        const qsizetype equals = assignment.indexOf(QLatin1Char('='));
        environment.insert(assignment.left(equals), assignment.mid(equals + 1));
    }
    process->setProcessEnvironment(environment);
    process->start(program, arguments);
    return process;
}

bool DesktopLaunchSafetyTest::waitForLine(QProcess &process, const QByteArray &line, int timeoutMs)
{
    // Output can arrive in pieces, such as "rea" and then "dy\n", so the chunks are gathered
    // before looking for the line.
    QByteArray seen;
    return TestWait::until(
        [&] {
            seen += process.readAllStandardOutput();
            // Compares whole lines, so "ready" is not found inside a longer line. The match may be
            // anywhere in the output so far, which lets a caller wait for "raised" without first
            // waiting for "ready".
            return seen.split('\n').contains(line);
        },
        TestTime::ms(timeoutMs));
}

int DesktopLaunchSafetyTest::lockHolder() const
{
    QFile lock(m_home + QStringLiteral("/app-single-instance.lock"));
    return lock.open(QIODevice::ReadOnly) ? lock.readAll().toInt() : -1;
}

void DesktopLaunchSafetyTest::defaultDevHome()
{
    const QString home = QStringLiteral("/home/u");
    const QString a = SingleInstanceGuard::defaultDevHome(QStringLiteral("/home/u/src/VorlixDesktop"), home);
    QCOMPARE(a, SingleInstanceGuard::defaultDevHome(QStringLiteral("/home/u/src/VorlixDesktop"), home));
    // Both programs have the same file name, so the folder must count too: two checkouts get two
    // homes.
    QVERIFY(a != SingleInstanceGuard::defaultDevHome(QStringLiteral("/home/u/other/VorlixDesktop"), home));
    QVERIFY(a.startsWith(DevHomeMigration::devHomeRoot(home) + QLatin1Char('/')));
    // The slash and the end anchor together demand that the last path component is exactly 24
    // lowercase hex digits.
    static const QRegularExpression name(QStringLiteral("/[0-9a-f]{24}$"));
    QVERIFY(name.match(a).hasMatch());
}

void DesktopLaunchSafetyTest::isolatedHome_data()
{
    QTest::addColumn<QString>("explicitHome");  // "-": none
    QTest::addColumn<QString>("expected");
    const QString fallback = QStringLiteral("/dev-home");
    QTest::newRow("none") << QStringLiteral("-") << fallback;
    // An empty value is passed as a present but empty string, unlike the "-" row, and must still
    // lead to the fallback.
    QTest::newRow("empty") << QString() << fallback;
    QTest::newRow("the real home") << QStringLiteral("/home/u/.vorlix/") << fallback;
    // Cleans to /home/u/.vorlix/y, which is still below the real home, so the fallback applies.
    QTest::newRow("inside the real home") << QStringLiteral("/home/u/.vorlix/x/../y") << fallback;
    QTest::newRow("elsewhere, standardized") << QStringLiteral("/tmp/a/../b/") << QStringLiteral("/tmp/b");
    // Begins with the same characters as /home/u/.vorlix but is no child of it. A bare prefix
    // comparison without the separator would reject this home wrongly.
    QTest::newRow("a sibling name") << QStringLiteral("/home/u/.vorlix-dev") << QStringLiteral("/home/u/.vorlix-dev");
}

void DesktopLaunchSafetyTest::isolatedHome()
{
    QFETCH(QString, explicitHome);
    QFETCH(QString, expected);
    const std::optional<QString> given =
        explicitHome == QLatin1String("-") ? std::nullopt : std::optional<QString>(explicitHome);
    QCOMPARE(SingleInstanceGuard::isolatedHome(given, QStringLiteral("/home/u/.vorlix"), QStringLiteral("/dev-home")),
             expected);
}

void DesktopLaunchSafetyTest::installedCopy_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("installed");
    const QString production = QStringLiteral("com.quindarvel.vorlix-status");
    // With this identifier, the release channel is enough and the path plays no part; for the dev
    // channel in the next rows the path decides.
    QTest::newRow("release build anywhere") << production << QStringLiteral("release")
                                            << QStringLiteral("/home/u/src/build/VorlixDesktop") << true;
    QTest::newRow("dev build in /usr") << production << QStringLiteral("dev") << QStringLiteral("/usr/bin/VorlixDesktop")
                                       << true;
    QTest::newRow("dev build in ~/Applications") << production << QStringLiteral("dev")
                                                 << QStringLiteral("/home/u/Applications/Vorlix.AppImage") << true;
    QTest::newRow("dev build elsewhere") << production << QStringLiteral("dev")
                                         << QStringLiteral("/home/u/src/build/VorlixDesktop") << false;
    // The identifier outranks the rest: release channel and /usr path together don't make another
    // identity an installed copy.
    QTest::newRow("other identity") << QStringLiteral("com.example.dev") << QStringLiteral("release")
                                    << QStringLiteral("/usr/bin/VorlixDesktop") << false;
    QTest::newRow("no identity") << QString() << QStringLiteral("release") << QStringLiteral("/usr/bin/VorlixDesktop")
                                 << false;
}

void DesktopLaunchSafetyTest::installedCopy()
{
    QFETCH(QString, identifier);
    QFETCH(QString, channel);
    QFETCH(QString, path);
    QFETCH(bool, installed);
    // The table can't hold a missing identifier, so the empty string stands for one.
    const std::optional<QString> id = identifier.isEmpty() ? std::nullopt : std::optional<QString>(identifier);
    QCOMPARE(DesktopLaunchSafety::isInstalledCopy(id, channel, path, QStringLiteral("/home/u")), installed);
}

void DesktopLaunchSafetyTest::transientLocation_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("transient");
    QTest::newRow("removable media") << QStringLiteral("/media/u/STICK/Vorlix.AppImage") << true;
    QTest::newRow("run media") << QStringLiteral("/run/media/u/STICK/Vorlix.AppImage") << true;
    QTest::newRow("downloads") << QStringLiteral("/home/u/Downloads/Vorlix.AppImage") << true;
    QTest::newRow("applications") << QStringLiteral("/home/u/Applications/Vorlix.AppImage") << false;
    // The Downloads rule is tied to the home passed in, here /home/u, not to any folder of that
    // name.
    QTest::newRow("downloads of another user") << QStringLiteral("/home/v/Downloads/Vorlix.AppImage") << false;
}

void DesktopLaunchSafetyTest::transientLocation()
{
    QFETCH(QString, path);
    QFETCH(bool, transient);
    QCOMPARE(DesktopLaunchSafety::isTransientLocation(path, QStringLiteral("/home/u")), transient);
}

void DesktopLaunchSafetyTest::secondStartRaisesTheFirst()
{
    auto first = start(QStringLiteral(VORLIX_SINGLE_INSTANCE_PROBE));
    // Once "ready" is seen the first probe is fully up, so the second start can't race it for the
    // home.
    QVERIFY(waitForLine(*first, "ready"));
    QCOMPARE(lockHolder(), int(first->processId()));

    auto second = start(QStringLiteral(VORLIX_SINGLE_INSTANCE_PROBE));
    QVERIFY(TestWait::until([&] { return second->state() == QProcess::NotRunning; }, TestTime::ms(20000)));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    // Exit code 0 without "ready" shows that the second start ended before coming up itself,
    // rather than running and then quitting.
    QVERIFY(!second->readAllStandardOutput().contains("ready"));
    QVERIFY(waitForLine(*first, "raised"));
    QCOMPARE(first->state(), QProcess::Running);
    QCOMPARE(lockHolder(), int(first->processId()));
    m_started.push_back(std::move(first));
}

void DesktopLaunchSafetyTest::aStartingInstanceIsRaisedNotEnded_data()
{
    // A start at login and a click on the launcher: the second start comes
    // while the first is still building its window (3.5 s here).
    QTest::addColumn<int>("gapMs");
    // The delays stay below the 3500 ms startup time. With no delay either process may win the
    // home, so the test accepts both outcomes for this row.
    QTest::newRow("at the same instant") << 0;
    QTest::newRow("0.5 s later") << 500;
    QTest::newRow("1 s later") << 1000;
    QTest::newRow("2 s later") << 2000;
    QTest::newRow("3 s later") << 3000;
}

void DesktopLaunchSafetyTest::aStartingInstanceIsRaisedNotEnded()
{
    QFETCH(int, gapMs);
    const QStringList starting{QStringLiteral("VORLIX_PROBE_STARTUP_MS=3500")};
    std::vector<std::unique_ptr<QProcess>> starts;
    starts.push_back(start(QStringLiteral(VORLIX_SINGLE_INSTANCE_PROBE), starting));
    // A sanitized build claims the home slower: the gap grows with it.
    if (gapMs > 0)
        TestWait::run(TestTime::ms(gapMs));
    starts.push_back(start(QStringLiteral(VORLIX_SINGLE_INSTANCE_PROBE), starting));

    // One of them ends, handed over; the one that holds the home runs on and comes forward.
    const auto ended = [&] {
        return std::count_if(starts.cbegin(), starts.cend(),
                             [](const auto &p) { return p->state() == QProcess::NotRunning; });
    };
    QVERIFY(TestWait::until([&] { return ended() >= 1; }, TestTime::ms(40000)));
    // Gives the other process time to end as well. If both gave way to each other, the count would
    // become 2 and the next check would fail.
    TestWait::run(300);
    QCOMPARE(ended(), 1);
    QProcess &gone = starts[0]->state() == QProcess::NotRunning ? *starts[0] : *starts[1];
    QProcess &running = &gone == starts[0].get() ? *starts[1] : *starts[0];
    // With a delay the winner is fixed: the earlier start must be the one that survives.
    if (gapMs > 0)
        QCOMPARE(&running, starts[0].get());
    QCOMPARE(gone.exitStatus(), QProcess::NormalExit);
    QCOMPARE(gone.exitCode(), 0);
    QVERIFY(!gone.readAllStandardOutput().contains("ready"));
    QVERIFY(waitForLine(running, "raised"));
    QCOMPARE(lockHolder(), int(running.processId()));
    for (auto &process : starts)
        m_started.push_back(std::move(process));
}

void DesktopLaunchSafetyTest::openedUrlReachesTheInstanceOfItsHome()
{
    auto first = start(QStringLiteral(VORLIX_SINGLE_INSTANCE_PROBE));
    QVERIFY(waitForLine(*first, "ready"));
    const QString url = QStringLiteral("vorlix-desktop://auth?state=s&token=t");
    auto open = [&](const QStringList &environment) {
        auto process = start(QStringLiteral(VORLIX_SINGLE_INSTANCE_PROBE), environment, {QStringLiteral("--open"), url});
        // -1 covers a timeout and a crash, so neither can pass for one of the expected exit codes.
        return process->waitForFinished(20000) && process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    };
    // A start for another home belongs to another instance: none listens there.
    const QString other = TempHome::current()->path(QStringLiteral("launch-home-other"));
    // The extra entry overrides the default home, so the running probe is not addressed and the
    // opener reports 4.
    QCOMPARE(open({QStringLiteral("VORLIX_HOME=") + other}), 4);
    QCOMPARE(open({}), 0);
    // The whole line is compared, so the query with both parameters must arrive unchanged.
    QVERIFY(waitForLine(*first, "url " + url.toUtf8()));

    // The socket lies in this user's private folder, not in the shared temp folder.
    const QString socket = OpenUrlHandoff::serverPathFor(QStringLiteral("home:") + m_home);
    QVERIFY(QFileInfo(socket).absolutePath().startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR") + QLatin1Char('/')));
    QVERIFY(QFileInfo::exists(socket));
    // Masks the folder's mode down to read access for group and others, which must be empty: 0700
    // passes, 0750 fails.
    QCOMPARE(QFile::permissions(QFileInfo(socket).absolutePath()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
             QFileDevice::Permissions());
    m_started.push_back(std::move(first));
}

void DesktopLaunchSafetyTest::instanceOfAReplacedExecutableIsEnded()
{
    // An update replaces the executable under the running instance; the new
    // start ends it and takes the home over.
    const QString folder = TempHome::current()->path(QStringLiteral("installed-probe"));
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    const QString program = folder + QStringLiteral("/probe");
    // Works on a private copy, because the test deletes the executable and the shared probe is
    // needed by the other tests. QFile::copy keeps the permissions, so the copy can be run.
    QVERIFY(QFile::copy(QStringLiteral(VORLIX_SINGLE_INSTANCE_PROBE), program));
    auto old = start(program);
    QVERIFY(waitForLine(*old, "ready"));

    // The new file is prepared beside the old one and then moved to its path. The remove is needed
    // because QFile::rename doesn't overwrite, and the old process keeps running from the deleted
    // file.
    QVERIFY(QFile::copy(QStringLiteral(VORLIX_SINGLE_INSTANCE_PROBE), program + QStringLiteral(".new")));
    QVERIFY(QFile::remove(program));
    QVERIFY(QFile::rename(program + QStringLiteral(".new"), program));

    auto updated = start(program);
    // The new start must come up fully, unlike a second start of an unchanged executable, which
    // hands over and exits.
    QVERIFY(waitForLine(*updated, "ready"));
    QVERIFY(TestWait::until([&] { return old->state() == QProcess::NotRunning; }, TestTime::ms(10000)));
    QCOMPARE(lockHolder(), int(updated->processId()));
    m_started.push_back(std::move(old));
    m_started.push_back(std::move(updated));
}

void DesktopLaunchSafetyTest::startsOfOneAppImageShareTheInstance()
{
    // Each start of an AppImage runs from a mount of its own: the AppImage
    // file is what makes two starts the same installation.
    const QString folder = TempHome::current()->path(QStringLiteral("appimage-mounts"));
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/mount-a")));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/mount-b")));
    // Two separate copies at two paths, so neither path nor file identity ties the starts
    // together; the shared APPIMAGE value does. The test passes that path without creating the
    // file.
    QVERIFY(QFile::copy(QStringLiteral(VORLIX_SINGLE_INSTANCE_PROBE), folder + QStringLiteral("/mount-a/probe")));
    QVERIFY(QFile::copy(QStringLiteral(VORLIX_SINGLE_INSTANCE_PROBE), folder + QStringLiteral("/mount-b/probe")));
    const QString appImage = QStringLiteral("APPIMAGE=") + folder + QStringLiteral("/Vorlix.AppImage");

    auto first = start(folder + QStringLiteral("/mount-a/probe"), {appImage});
    QVERIFY(waitForLine(*first, "ready"));
    auto second = start(folder + QStringLiteral("/mount-b/probe"), {appImage});
    QVERIFY(TestWait::until([&] { return second->state() == QProcess::NotRunning; }, TestTime::ms(20000)));
    QCOMPARE(second->exitCode(), 0);
    QVERIFY(waitForLine(*first, "raised"));
    QCOMPARE(lockHolder(), int(first->processId()));
    m_started.push_back(std::move(first));
}

void DesktopLaunchSafetyTest::brokenSealEnds78()
{
    auto process = start(QStringLiteral(VORLIX_SINGLE_INSTANCE_PROBE),
                         {QStringLiteral("VORLIX_DESKTOP_REQUIRE_SEALED=1")});
    QVERIFY(TestWait::until([&] { return process->state() == QProcess::NotRunning; }, TestTime::ms(20000)));
    QCOMPARE(process->exitCode(), 78);
    QVERIFY(process->readAllStandardError().startsWith("[desktop-isolation] refusing to launch: "));
    // init() left the home empty, so a missing lock file shows that the refusal came before the
    // home was claimed.
    QVERIFY(!QFile::exists(m_home + QStringLiteral("/app-single-instance.lock")));
}

void DesktopLaunchSafetyTest::refusedBesideALiveInstanceSaysWhy()
{
    // Another program holds the home's lock: it can be neither raised nor
    // ended, so the start ends with the reason.
    QProcess holder;
    // The script gets the lock path as $0, locks it through descriptor 9 and writes its own pid
    // there. "ready" comes last, so seeing it means both are done. The final exec turns the shell
    // into sleep under the same pid with the descriptor still open; a child sleep could keep the
    // lock after the shell is killed.
    holder.start(QStringLiteral("/bin/bash"),
                 {QStringLiteral("-c"),
                  QStringLiteral("exec 9<>\"$0\"; flock -x 9; printf %s $$ > \"$0\"; echo ready; exec sleep 60"),
                  m_home + QStringLiteral("/app-single-instance.lock")});
    QVERIFY(holder.waitForReadyRead(10000));
    auto refused = start(QStringLiteral(VORLIX_SINGLE_INSTANCE_PROBE));
    QVERIFY(TestWait::until([&] { return refused->state() == QProcess::NotRunning; }, TestTime::ms(20000)));
    QCOMPARE(refused->exitCode(), 1);
    // The message must name the pid of the lock holder, which processId() still gives because of
    // the exec. Trimming drops the line end.
    QCOMPARE(QString::fromUtf8(refused->readAllStandardError()).trimmed(),
             DesktopLaunchSafety::refusedBesideMessage(int32_t(holder.processId())));
    // This process is a local outside m_started, so cleanup() doesn't handle it and the test ends
    // it here.
    holder.kill();
    holder.waitForFinished(5000);
}

VORLIX_TEST_MAIN_CORE(DesktopLaunchSafetyTest)
#include "DesktopLaunchSafetyTest.moc"
