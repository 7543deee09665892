// A test program that is killed (a crash, a time-out), or whose runner is
// killed (CTest, or ./test, which CTest replaces), leaves nothing running:
// the tmux server it started (which leaves its starter and makes a session of
// its own), its control client and a plain child (as an X server is) end with
// it.
#include "support/TempHome.h"
#include "support/TestMain.h"
#include "support/TestTime.h"
#include "support/TestWait.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

QString tmuxBinary()
{
    return QStandardPaths::findExecutable(QStringLiteral("tmux"));
}

// What the test program run below does: starts a tmux server on the socket
// it is given, with a control client attached, and a plain child, writes
// their process ids and its own to the file it is given, then waits to be
// ended.
int startEverythingThenWait(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    const QString socket = QString::fromLocal8Bit(argv[1]);
    const QString record = QString::fromLocal8Bit(argv[2]);
    QProcess::execute(tmuxBinary(), {QStringLiteral("-S"), socket, QStringLiteral("new-session"), QStringLiteral("-d"),
                                     QStringLiteral("sleep 1000")});
    QProcess control;
    control.start(tmuxBinary(), {QStringLiteral("-S"), socket, QStringLiteral("-C"), QStringLiteral("attach")});
    QProcess plain;
    plain.start(QStringLiteral("sleep"), {QStringLiteral("1000")});
    QProcess pid;
    pid.start(tmuxBinary(), {QStringLiteral("-S"), socket, QStringLiteral("display-message"), QStringLiteral("-p"),
                             QStringLiteral("#{pid}")});
    pid.waitForFinished(10000);
    control.waitForStarted(10000);
    plain.waitForStarted(10000);
    QFile out(record);
    if (!out.open(QIODevice::WriteOnly))
        return 3;
    out.write(pid.readAllStandardOutput().trimmed() + ' ' + QByteArray::number(control.processId()) + ' '
              + QByteArray::number(plain.processId()) + ' ' + QByteArray::number(::getpid()) + '\n');
    out.close();
    for (;;)
        QThread::sleep(1);
}

[[maybe_unused]] const bool registered = TestRegistry::add("StartEverythingThenWait", &startEverythingThenWait);

bool running(qint64 pid)
{
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0)
        return false;
    // A zombie is no longer running.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && text.mid(close + 2, 1) != "Z";
}

} // namespace

class ProcessTreeReaperTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (tmuxBinary().isEmpty())
            QSKIP("tmux is not installed");
    }

    // The test itself is killed outright; or the runner that started it is.
    void nothingOutlivesTheRun_data()
    {
        QTest::addColumn<bool>("runnerKilled");
        QTest::newRow("the test killed") << false;
        QTest::newRow("its runner killed") << true;
    }
    void nothingOutlivesTheRun()
    {
        QFETCH(bool, runnerKilled);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        const QString socket = TempHome::current()->path(tag + QStringLiteral(".sock"));
        const QString record = TempHome::current()->path(tag + QStringLiteral(".pids"));
        const QString program = QCoreApplication::applicationFilePath();
        // A shell stands for the runner: the program is its child.
        QProcess runner;
        runner.start(QStringLiteral("/bin/sh"),
                     {QStringLiteral("-c"), QStringLiteral("\"$0\" StartEverythingThenWait \"$1\" \"$2\" & echo $!; wait"),
                      program, socket, record});
        QVERIFY(runner.waitForReadyRead(TestTime::ms(10000)));
        const qint64 programPid = runner.readLine().trimmed().toLongLong();
        QVERIFY(programPid > 0);
        QList<qint64> started;
        qint64 testPid = 0;
        QVERIFY(TestWait::until(
            [&] {
                QFile file(record);
                if (!file.open(QIODevice::ReadOnly))
                    return false;
                started.clear();
                for (const QByteArray &pid : file.readAll().trimmed().split(' '))
                    started << pid.toLongLong();
                if (started.size() != 4)
                    return false;
                testPid = started.takeLast();
                return true;
            },
            TestTime::ms(20000)));
        for (qint64 pid : started)
            QVERIFY2(running(pid), qPrintable(QString::number(pid)));

        QCOMPARE(::kill(pid_t(runnerKilled ? runner.processId() : testPid), SIGKILL), 0);
        const bool ended = TestWait::until(
            [&] { return !running(started[0]) && !running(started[1]) && !running(started[2]); }, TestTime::ms(15000));
        // Whatever is left is ended here, not left behind by this test.
        for (qint64 pid : started) {
            if (running(pid))
                ::kill(pid_t(pid), SIGKILL);
        }
        const bool programEnded = TestWait::until([&] { return !running(programPid) && !running(testPid); },
                                                  TestTime::ms(10000));
        ::kill(pid_t(programPid), SIGKILL);
        ::kill(pid_t(testPid), SIGKILL);
        runner.waitForFinished(TestTime::ms(5000));
        QVERIFY2(ended, "the tmux server, its control client or the plain child outlived the run");
        QVERIFY(programEnded);
    }
};

VORLIX_TEST_MAIN_CORE(ProcessTreeReaperTest)
#include "ProcessTreeReaperTest.moc"
