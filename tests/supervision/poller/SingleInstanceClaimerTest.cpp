/*
 * Tests the claim of the single-instance lock with real flock(2) locks, within this process and
 * against a bash child. A SingleInstanceClaimer gets the lock path, the skip flag, the
 * installed-copy flag, a callback that tells whether a holder may be ended, and optionally a
 * liveness check and a way to end it. A claim takes the lock, ends the holder and takes over, goes
 * on without the lock, or is refused. The tests read the pid in the file to see who owns it.
 */
#include "support/TestMain.h"

#include <Supervision/DesktopLaunchSafety.h>
#include <Supervision/SingleInstanceClaimer.h>

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

// The single-instance lock: one holder per home folder, its process id in the file.
class SingleInstanceClaimerTest : public QObject {
    Q_OBJECT

private slots:
    // Points VORLIX_HOME into the temporary home before asking for the default path, so the lock
    // of a running app is never touched, and starts each test without a lock file.
    void init();
    void skipGuardOnlyForOne_data();
    void skipGuardOnlyForOne();
    void claimWritesTheOwnerAndRefusesASecond();
    void olderHolderInAnotherProcess();
    void parseHolderPid_data();
    void parseHolderPid();

private:
    // A missing file reads as empty, the same as a file without a pid.
    QByteArray contents() const
    {
        QFile file(m_lock);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString m_lock;
};

void SingleInstanceClaimerTest::init()
{
    const QString home = TempHome::current()->path(QStringLiteral("vorlix-home"));
    TempHome::current()->setEnv("VORLIX_HOME", home);
    m_lock = SingleInstanceClaimer::defaultLockPath();
    QCOMPARE(m_lock, home + QStringLiteral("/app-single-instance.lock"));
    QFile::remove(m_lock);
}

void SingleInstanceClaimerTest::skipGuardOnlyForOne_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("skips");
    QTest::newRow("1") << QByteArray("1") << true;
    // Only the exact text "1" switches the guard off; "true" leaves it on.
    QTest::newRow("true") << QByteArray("true") << false;
}

void SingleInstanceClaimerTest::skipGuardOnlyForOne()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, skips);
    TempHome::current()->setEnv("VORLIX_SKIP_SINGLE_INSTANCE_GUARD", QString::fromLatin1(value));
    const bool skip = SingleInstanceClaimer::skipGuardFromEnvironment();
    // Unset before the comparison, because a failed QCOMPARE returns at once and would leave the
    // variable set for later tests.
    TempHome::current()->unsetEnv("VORLIX_SKIP_SINGLE_INSTANCE_GUARD");
    QCOMPARE(skip, skips);
    SingleInstanceClaimer claimer(m_lock, skip, false, [](int32_t) { return false; });
    QVERIFY(claimer.claimOrTerminateOlder());
    // A skipped guard still lets the app start, but takes no lock and creates no file.
    QCOMPARE(QFile::exists(m_lock), !skips);
}

void SingleInstanceClaimerTest::claimWritesTheOwnerAndRefusesASecond()
{
    int terminations = 0;
    // Removes the whole folder, so that the claim has to create it and its permissions can be
    // checked.
    QVERIFY(QDir(QFileInfo(m_lock).path()).removeRecursively());
    SingleInstanceClaimer first(m_lock, false, false, [](int32_t) { return false; });
    QVERIFY(first.claimOrTerminateOlder());
    QVERIFY(first.holdsLock());
    // The home folder a first start makes for its lock is the owner's alone.
    struct stat folder {};
    QCOMPARE(::stat(QFile::encodeName(QFileInfo(m_lock).path()).constData(), &folder), 0);
    // The mask 07777 includes the setuid, setgid and sticky bits, so the mode must be exactly 0700
    // with none of them added.
    QCOMPARE(folder.st_mode & 07777, mode_t(0700));
    QCOMPARE(contents(), QByteArray::number(qint64(::getpid())));

    // flock(2) locks belong to the open file: a second claimer conflicts even in this process.
    SingleInstanceClaimer second(m_lock, false, false, [](int32_t) { return false; },
                                 SingleInstanceClaimer::defaultIsAlive, [&](int32_t) { ++terminations; });
    QVERIFY(!second.claimOrTerminateOlder());
    // The refused claimer reports who holds the lock: this process itself, through the first
    // claimer.
    QCOMPARE(second.holderPid(), std::optional<int32_t>(::getpid()));
    QCOMPARE(terminations, 0);

    // The installed copy is never refused; a garbage holder id is no live holder.
    QFile file(m_lock);
    // Rewriting the contents does not release the lock, which first still holds. Now the lock is
    // taken but names no process.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("abc");
    file.close();
    SingleInstanceClaimer installed(m_lock, false, true, [](int32_t) { return true; },
                                    SingleInstanceClaimer::defaultIsAlive, [&](int32_t) { ++terminations; });
    // Ending holders is allowed here, yet "abc" gives no pid to end. The installed copy therefore
    // goes on without the lock, and no termination is made.
    QVERIFY(installed.claimOrTerminateOlder());
    QVERIFY(!installed.holdsLock());
    QCOMPARE(installed.holderPid(), std::nullopt);
    QCOMPARE(terminations, 0);
}

void SingleInstanceClaimerTest::olderHolderInAnotherProcess()
{
    QProcess holder;
    // Bash receives the lock path as $0, locks it through descriptor 9 and writes its pid. The
    // final exec turns the same process into sleep, which keeps both the pid and the open
    // descriptor, and with it the lock.
    holder.start(QStringLiteral("/bin/bash"),
                 {QStringLiteral("-c"),
                  QStringLiteral("exec 9<>\"$0\"; flock -x 9; printf %s $$ > \"$0\"; echo ready; exec sleep 60"),
                  m_lock});
    // "ready" is printed after the pid is written, so once it arrives the lock is held and the
    // file is complete.
    QVERIFY(holder.waitForReadyRead(10000));
    const auto holderPid = int32_t(holder.processId());
    QCOMPARE(contents(), QByteArray::number(holderPid));

    // Not allowed to end the holder: refused.
    SingleInstanceClaimer refused(m_lock, false, false, [](int32_t) { return false; });
    QVERIFY(!refused.claimOrTerminateOlder());
    QCOMPARE(refused.holderPid(), std::optional<int32_t>(holderPid));
    QVERIFY(!SingleInstanceClaimer::sameInstallationReal(holderPid));  // another executable

    // Neither does the installed copy run beside a live holder it cannot end.
    SingleInstanceClaimer installed(m_lock, false, true, [](int32_t) { return false; });
    // Compare the unreadable holder above: here the pid is known and alive, so even the installed
    // copy is refused.
    QVERIFY(!installed.claimOrTerminateOlder());
    QCOMPARE(installed.holderPid(), std::optional<int32_t>(holderPid));
    QCOMPARE(DesktopLaunchSafety::refusedBesideMessage(holderPid),
             QStringLiteral("Vorlix Desktop is already running (process %1) and could not be brought forward or "
                            "ended. Quit it, then start Vorlix Desktop again.")
                 .arg(holderPid));

    // Allowed: the holder is ended and the lock changes hands.
    QList<int32_t> ended;
    // The callback returns only after the child has finished. By then its lock is released, and
    // waitForFinished has reaped it, so the pid no longer counts as a living process.
    SingleInstanceClaimer newer(m_lock, false, false, [](int32_t) { return true; },
                                SingleInstanceClaimer::defaultIsAlive, [&](int32_t pid) {
                                    ended << pid;
                                    ::kill(pid, SIGTERM);
                                    holder.waitForFinished(5000);
                                });
    QVERIFY(newer.claimOrTerminateOlder());
    QCOMPARE(ended, QList<int32_t>{holderPid});
    QCOMPARE(contents(), QByteArray::number(qint64(::getpid())));
}

void SingleInstanceClaimerTest::parseHolderPid_data()
{
    QTest::addColumn<QByteArray>("contents");
    // Minus one cannot mark "none", since it is itself a pid value that parses, as a row below
    // shows.
    QTest::addColumn<int>("expected");  // -99: none
    QTest::newRow("plain") << QByteArray("1234") << 1234;
    // White space around the number is dropped, but the "12x" row shows that other trailing text
    // rejects the whole value.
    QTest::newRow("white space") << QByteArray(" 77\n") << 77;
    QTest::newRow("signed") << QByteArray("+5") << 5;
    QTest::newRow("minus one") << QByteArray("-1") << -1;
    QTest::newRow("empty") << QByteArray() << -99;
    QTest::newRow("garbage") << QByteArray("abc") << -99;
    // 99999999999 is above 2147483647, the largest int32_t, and must give no value rather than a
    // wrapped one.
    QTest::newRow("overflow") << QByteArray("99999999999") << -99;
    QTest::newRow("trailing") << QByteArray("12x") << -99;
}

void SingleInstanceClaimerTest::parseHolderPid()
{
    QFETCH(QByteArray, contents);
    QFETCH(int, expected);
    const auto parsed = SingleInstanceClaimer::parseHolderPid(contents);
    QCOMPARE(parsed, expected == -99 ? std::nullopt : std::optional<int32_t>(expected));
}

VORLIX_TEST_MAIN_CORE(SingleInstanceClaimerTest)
#include "SingleInstanceClaimerTest.moc"
