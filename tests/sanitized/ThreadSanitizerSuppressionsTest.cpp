#include "support/TestMain.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

// The project's ThreadSanitizer suppressions (cmake/ThreadSanitizerSuppressions.txt)
// leave Qt's own doings to Qt, never a race of ours: data races planted in
// work that Qt runs for us (a QtConcurrent::run task, a pool task, a
// QThread::create thread, tasks of two unrelated pools) are reported under
// them, and work that Qt hands over correctly (captures, results and their
// last reference, pool threads that waited, a function given to a pool, a
// pool's work seen through QThreadPool::waitForDone, a thread's end seen
// through QThread::wait) is not: the program carries the hand-off marks of
// cmake/ThreadSanitizerQtHandOff.cpp, as every program built with
// ThreadSanitizer does.
class ThreadSanitizerSuppressionsTest : public QObject {
    Q_OBJECT

private slots:
    void plantedRace_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("racingFunction");  // empty: no race
        QTest::newRow("QtConcurrent::run tasks") << "concurrent-run" << "plantedBumpFromTask";
        QTest::newRow("QThreadPool::start tasks") << "pool-start" << "plantedBumpFromPoolTask";
        QTest::newRow("QThread::create thread and main thread") << "thread" << "plantedBumpFromThread";
        QTest::newRow("a start on one pool and a task of an unrelated pool")
            << "unrelated-start" << "plantedBumpFromPoolTask";
        QTest::newRow("a task's end on one pool and a wait on an unrelated pool")
            << "unrelated-result" << "plantedBumpFromTask";
        QTest::newRow("tasks ordered by a mutex") << "ordered" << "";
        QTest::newRow("result freed by the task after it was read") << "last-reference" << "";
        QTest::newRow("thread's write read after QThread::wait") << "joined" << "";
        QTest::newRow("a pool's function reads what was written before its start") << "function-start" << "";
        QTest::newRow("a pool's work read after QThreadPool::waitForDone") << "waited-pool" << "";
    }

    void plantedRace()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, racingFunction);
        const QString suppressions = qEnvironmentVariable("VORLIX_SOURCE_DIR")
                                     + QStringLiteral("/cmake/ThreadSanitizerSuppressions.txt");
        QVERIFY(QFile::exists(suppressions));
        // With the Qt library's calls ignored, ThreadSanitizer now and then
        // misses a race between two threads Qt started (about one run of a
        // pool scenario in fifteen): a planted race counts as reported when
        // one of a few runs reports it. A report where there is no race
        // fails at once.
        const int runs = racingFunction.isEmpty() ? 1 : 5;
        QString report;
        int exitCode = 0;
        for (int run = 0; run < runs; ++run) {
            QProcess program;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("TSAN_OPTIONS"),
                               QStringLiteral("halt_on_error=0:exitcode=66:suppressions=") + suppressions);
            program.setProcessEnvironment(environment);
            program.start(qEnvironmentVariable("VORLIX_BINARY_DIR") + QStringLiteral("/tests/bin/planted_race"),
                          {scenario});
            QVERIFY2(program.waitForFinished(120000), qPrintable(program.errorString()));
            QCOMPARE(program.exitStatus(), QProcess::NormalExit);
            report = QString::fromLocal8Bit(program.readAllStandardError());
            exitCode = program.exitCode();
            if (report.contains(QLatin1String("WARNING: ThreadSanitizer: data race")))
                break;
        }
        if (racingFunction.isEmpty()) {
            QVERIFY2(!report.contains(QLatin1String("ThreadSanitizer")), qPrintable(report));
            QCOMPARE(exitCode, 0);
        } else {
            QVERIFY2(report.contains(QLatin1String("WARNING: ThreadSanitizer: data race")), qPrintable(report));
            QVERIFY2(report.contains(racingFunction), qPrintable(report));
            QCOMPARE(exitCode, 66);
        }
    }
};

VORLIX_TEST_MAIN_CORE(ThreadSanitizerSuppressionsTest)
#include "ThreadSanitizerSuppressionsTest.moc"
