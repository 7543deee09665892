/*
 * Starts a small child program, ends it by signal or lets it quit, and judges it by its exit
 * status, its output and the log it leaves. startChild() gives each child a fresh numbered home
 * and returns once the child has said "ready", so a signal sent afterwards finds the handlers in
 * place. The tests wait for the child to finish before reading its log through logOf(), since the
 * lines looked for are written as it ends.
 */
#include <Foundation/OrderlyTermination.h>
#include <Foundation/ZavDiagFile.h>

#include "support/TestMain.h"
#include "support/TestTime.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <unistd.h>

namespace {

// Follows the /proc link to the program file of a process. The result is empty when the link
// cannot be read, as with a process of another user.
QString exePath(qint64 pid)
{
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
}

} // namespace

class ExitReasonRecorderTest : public QObject {
    Q_OBJECT

private:
    int m_run = 0;

    // Starts the child in a home of its own; returns that home.
    QString startChild(QProcess &child, const QString &mode, const QString &recorderSetting = QString(),
                       qint64 existingLogBytes = 0)
    {
        const QString home = TempHome::current()->path(QStringLiteral("child-%1").arg(++m_run));
        QDir().mkpath(home + QStringLiteral("/logs"));
        // The large log has to exist before the child starts, because the child must find it at
        // its start. Resizing gives the file its length without writing that many bytes.
        if (existingLogBytes > 0) {
            QFile log(home + QStringLiteral("/logs/zav-diag.log"));
            if (!log.open(QIODevice::WriteOnly) || !log.resize(existingLogBytes))
                return {};
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VORLIX_HOME"), home);
        // A null string removes the variable even if the test's own environment has it, while an
        // empty string sets it to nothing. The "empty" row of switchedOffRecordsNothing_data()
        // depends on that difference.
        if (recorderSetting.isNull())
            env.remove(QStringLiteral("VORLIX_EXIT_REASON_RECORDER"));
        else
            env.insert(QStringLiteral("VORLIX_EXIT_REASON_RECORDER"), recorderSetting);
        child.setProcessEnvironment(env);
        child.start(QStringLiteral(EXIT_REASON_CHILD), {mode});
        if (!child.waitForStarted(TestTime::ms(10000)))
            return {};
        // Output may arrive in pieces, so this waits for a whole line. It gives up when nothing
        // comes in time or the child has ended.
        while (!child.canReadLine()) {
            if (!child.waitForReadyRead(TestTime::ms(10000)))
                return {};
        }
        // An empty home means that the start failed, and callers must check for it before they use
        // the process id.
        if (child.readLine() != "ready\n")
            return {};
        return home;
    }

    // A log that cannot be opened reads as empty, so a test that expects a text to be absent needs
    // another check that the file exists.
    static QString logOf(const QString &home, const QString &name = QStringLiteral("zav-diag.log"))
    {
        QFile file(home + QStringLiteral("/logs/") + name);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll());
    }

private slots:
    void signalLineNamesTheSender_data()
    {
        QTest::addColumn<int>("signo");
        QTest::addColumn<QString>("name");
        QTest::newRow("SIGTERM") << int(SIGTERM) << "SIGTERM";
        QTest::newRow("SIGINT") << int(SIGINT) << "SIGINT";
        QTest::newRow("SIGHUP") << int(SIGHUP) << "SIGHUP";
    }
    void signalLineNamesTheSender()
    {
        QFETCH(int, signo);
        QFETCH(QString, name);
        QProcess child;
        const QString home = startChild(child, QStringLiteral("wait"));
        QVERIFY(!home.isEmpty());
        // The id is kept now because QProcess gives 0 once the child has ended.
        const qint64 childPid = child.processId();
        // The test sends the signal itself, so its own process id, path and parent are what the
        // line must name.
        QCOMPARE(::kill(pid_t(childPid), signo), 0);
        QVERIFY(child.waitForFinished(10000));

        // The default action ran after the line was written: the child died of the signal.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(child.exitCode(), signo);

        const QString expected = QStringLiteral("EXIT-REASON kind=signal signo=%1 name=%2 pid=%3 sender_pid=%4 sender=%5 "
                                                "sender_ppid=%6 sender_parent=%7\n")
                                     .arg(signo)
                                     .arg(name)
                                     .arg(childPid)
                                     .arg(::getpid())
                                     .arg(exePath(::getpid()))
                                     .arg(::getppid())
                                     .arg(exePath(::getppid()).isEmpty() ? QStringLiteral("?") : exePath(::getppid()));
        // Parents that cannot be read show their short name instead of a path.
        const QString log = logOf(home);
        // The part before sender_parent can be checked on any machine. The full line is compared
        // only if the parent's path can be read here.
        const QString firstPart = expected.section(QStringLiteral(" sender_parent="), 0, 0);
        QVERIFY2(log.contains(firstPart), qPrintable(log));
        if (!exePath(::getppid()).isEmpty())
            QVERIFY2(log.contains(expected), qPrintable(log));
        // The same line goes to standard error.
        QVERIFY(QString::fromUtf8(child.readAllStandardError()).contains(firstPart));
    }

    // The signal line lands in the log that carries the name, also after the
    // log was moved aside (at start or while running), and the log stays bounded.
    void signalLineLandsInTheCurrentLog_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<qint64>("existingBytes");
        // This row starts with a log 1 MiB over the limit, so the move happens at the child's
        // start; in the next row the child itself writes past the limit.
        QTest::newRow("oversized at start") << "wait" << ZavDiagFile::rotationLimit + 1024 * 1024;
        QTest::newRow("grows past the limit while running") << "grow" << qint64(0);
    }
    void signalLineLandsInTheCurrentLog()
    {
        QFETCH(QString, mode);
        QFETCH(qint64, existingBytes);
        QProcess child;
        const QString home = startChild(child, mode, QString(), existingBytes);
        QVERIFY(!home.isEmpty());
        const qint64 childPid = child.processId();
        QCOMPARE(::kill(pid_t(childPid), SIGTERM), 0);
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        const QString signalLine = QStringLiteral("EXIT-REASON kind=signal signo=15 name=SIGTERM pid=%1 ").arg(childPid);
        const QString current = logOf(home);
        QVERIFY2(current.contains(signalLine), qPrintable(current.left(2000)));
        // A handler that kept the file opened before the move would go on writing into the renamed
        // log, and its line would turn up here.
        QVERIFY(!logOf(home, QStringLiteral("zav-diag.1.log")).contains(signalLine));
        QVERIFY(QFileInfo(home + QStringLiteral("/logs/zav-diag.log")).size() <= ZavDiagFile::rotationLimit + 4096);
        // An older log above the limit proves that a move took place. Without it the checks above
        // could pass with no rotation at all.
        QVERIFY(QFileInfo(home + QStringLiteral("/logs/zav-diag.1.log")).size() > ZavDiagFile::rotationLimit);
    }

    void orderlyQuitWritesBothTerminationLinesAndOneArmedLine()
    {
        QProcess child;
        // In this mode the child arms the recorder twice and then quits by itself. The count of
        // one armed line shows that the second call does nothing more.
        const QString home = startChild(child, QStringLiteral("twice"));
        QVERIFY(!home.isEmpty());
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        const QString log = logOf(home);
        QCOMPARE(log.count(QStringLiteral("EXIT-REASON recorder armed signals=SIGTERM,SIGINT,SIGHUP,SIGQUIT fd=")), 1);
        static const QRegularExpression willTerminate(QStringLiteral(
            R"(\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ\] EXIT-REASON kind=applicationWillTerminate pid=\d+ uptime_s=\d+ detail=QCoreApplication::aboutToQuit\n)"));
        static const QRegularExpression atExit(
            QStringLiteral(R"(\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ\] EXIT-REASON kind=atexit pid=\d+ uptime_s=\d+ detail=exit\(\) reached\n)"));
        const auto quitAt = willTerminate.match(log);
        const auto exitAt = atExit.match(log);
        QVERIFY2(quitAt.hasMatch(), qPrintable(log));
        QVERIFY2(exitAt.hasMatch(), qPrintable(log));
        // The line for aboutToQuit comes first, as the event loop has to end before exit() is
        // reached.
        QVERIFY(quitAt.capturedStart() < exitAt.capturedStart());
    }

    void switchedOffRecordsNothing_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("armed");
        // Only "0" switches the recorder off; an empty value leaves it armed.
        QTest::newRow("0") << "0" << false;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("empty") << "" << true;
    }
    void switchedOffRecordsNothing()
    {
        QFETCH(QString, setting);
        QFETCH(bool, armed);
        QProcess child;
        const QString home = startChild(child, QStringLiteral("wait"), setting);
        QVERIFY(!home.isEmpty());
        QCOMPARE(::kill(pid_t(child.processId()), SIGTERM), 0);
        QVERIFY(child.waitForFinished(10000));
        // The child dies of the signal either way, so only the presence of the line tells the two
        // cases apart.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(logOf(home).contains(QStringLiteral("EXIT-REASON kind=signal signo=15")), armed);
    }

    // Armed for an orderly end, a termination signal is written down, then the
    // app quits as its Quit does and ends by that signal; with the recorder
    // switched off too. A main thread that never gets back to its event loop
    // ends within the bound, and a second signal ends it at once.
    void anOrderlyEnd_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("recorder");
        QTest::addColumn<int>("signo");
        QTest::addColumn<int>("times");
        // Says whether the child gets as far as printing "quitting", which needs a main thread
        // that returns to its event loop.
        QTest::addColumn<bool>("quits");
        QTest::newRow("SIGTERM") << "orderly" << QString() << int(SIGTERM) << 1 << true;
        QTest::newRow("SIGINT") << "orderly" << QString() << int(SIGINT) << 1 << true;
        QTest::newRow("SIGHUP") << "orderly" << QString() << int(SIGHUP) << 1 << true;
        QTest::newRow("recorder switched off") << "orderly" << "0" << int(SIGTERM) << 1 << true;
        QTest::newRow("main thread stuck") << "stuck" << QString() << int(SIGTERM) << 1 << false;
        QTest::newRow("main thread stuck, signalled twice") << "stuck" << QString() << int(SIGINT) << 2 << false;
    }
    void anOrderlyEnd()
    {
        QFETCH(QString, mode);
        QFETCH(QString, recorder);
        QFETCH(int, signo);
        QFETCH(int, times);
        QFETCH(bool, quits);
        QProcess child;
        const QString home = startChild(child, mode, recorder);
        QVERIFY(!home.isEmpty());
        // The clock starts before the first signal, so the time taken covers the whole wait for
        // the end.
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < times; ++i) {
            // Signals of the same kind do not queue up: a second one sent while the first is still
            // pending would be lost. The 200 ms pause keeps them apart.
            if (i > 0)
                QTest::qSleep(200);
            QCOMPARE(::kill(pid_t(child.processId()), signo), 0);
        }
        QVERIFY(child.waitForFinished(TestTime::ms(20000)));
        const qint64 took = clock.elapsed();
        // Even after an orderly quit the child ends by the signal itself, so whoever started it
        // sees the true cause. It also rules out the child's own time limit, which would be a
        // normal exit with code 3.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(child.exitCode(), signo);
        QCOMPARE(child.readAllStandardOutput().contains("quitting"), quits);
        const QString log = logOf(home);
        // With the recorder at "0" neither line is written, yet the quit above still has to
        // happen: ending in order does not depend on recording.
        QCOMPARE(log.contains(QStringLiteral("EXIT-REASON kind=signal signo=%1 ").arg(signo)), recorder != QLatin1String("0"));
        QCOMPARE(log.contains(QStringLiteral("EXIT-REASON kind=applicationWillTerminate")), quits && recorder != QLatin1String("0"));
        // A stuck main thread signalled once is ended only when the bound has run out, so an
        // earlier end would mean the quit was not given its time.
        if (!quits && times == 1)
            QVERIFY2(took >= OrderlyTermination::bound.count(), qPrintable(QString::number(took)));
        // The second signal must not wait for the bound, so two signals 200 ms apart have to end
        // the child sooner than that.
        if (times > 1)
            QVERIFY2(took < OrderlyTermination::bound.count(), qPrintable(QString::number(took)));
    }
};

VORLIX_TEST_MAIN_CORE(ExitReasonRecorderTest)
#include "ExitReasonRecorderTest.moc"
