/*
 * Tests main-thread hang detection from the bare timing rules up to the app's real path. Tables of
 * clock readings drive the detector directly, and canned eu-stack output drives the text shaping
 * and, through a fake process runner, the sampler. The watchdog tests block the main thread with
 * QThread::msleep while the watchdog's own threads look on, then read the outcome from a Recorder
 * filled by hooks or from files on disk. Between blocks the event loop has to run, since a main
 * thread that does not return to its loop counts as silent. One second of silence is a hang, and a
 * capture bars the next for 30 s.
 */
#include "Foundation/AppVersionFacts.h"
#include "Foundation/CrashReportManager.h"
#include "Foundation/EuStackSampleText.h"
#include "Foundation/HangDetectorCore.h"
#include "Foundation/HangLog.h"
#include "Foundation/HangWatchdog.h"
#include "Foundation/MainLoopAlarm.h"

#include "support/TestMain.h"
#include "support/TestWait.h"

#include <CrashReportCore/CrashReportCore.h>
#include <DesktopIsolationCore/VorlixIdentity.h>
#include <Platform/ProcessRunner.h>
#include <Platform/XdgPaths.h>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using Event = HangDetectorCore::Event;
using EventKind = HangDetectorCore::Event::Kind;

namespace {

// A fixture that cannot be opened gives an empty array, so the mistake shows up as a failed check
// in the calling test and not here.
QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(FOUNDATION_FIXTURES_DIR "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns an empty string for a file that does not exist yet, which lets the polling checks below
// call it before the watchdog has written its log.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// What a watchdog under test did, collected from its capture thread.
struct Recorder {
    // Guards both lists: the hooks append from a watchdog thread while the test reads from the
    // main thread.
    QMutex lock;
    QStringList diagnosticLines;
    // One entry per report handed to the crash queue: the sample, or nothing if sampling failed,
    // and the unresponsive time in milliseconds.
    QList<std::pair<std::optional<QString>, qint64>> enqueued;

    // Hands out a copy made under the lock, so the caller can compare and index it while hooks go
    // on appending.
    QStringList lines()
    {
        QMutexLocker locker(&lock);
        return diagnosticLines;
    }
    qsizetype enqueuedCount()
    {
        QMutexLocker locker(&lock);
        return enqueued.size();
    }
};

// Hooks that record into `recorder` and append to a hang log at `logPath`;
// sampling always fails.
HangWatchdog::Hooks recordingHooks(Recorder &recorder, const QString &logPath)
{
    HangWatchdog::Hooks hooks;
    // Failing at once keeps eu-stack and its ptrace permission out of these tests, so the report
    // always takes its "sample unavailable" form and can be matched word for word.
    hooks.sample = [] { return std::optional<QString>(); };
    // The recorder is held by reference and must outlive the watchdog. The tests declare it first,
    // so it is destroyed last.
    hooks.diagnosticLog = [&recorder](const QString &line) {
        QMutexLocker locker(&recorder.lock);
        recorder.diagnosticLines << line;
    };
    hooks.enqueue = [&recorder](const std::optional<QString> &sample, qint64 ms) {
        QMutexLocker locker(&recorder.lock);
        recorder.enqueued.append({sample, ms});
    };
    hooks.logPath = [logPath] { return logPath; };
    return hooks;
}

// Wake-ups so far of the watchdog's threads (named after the app's queues).
qint64 watchdogThreadSwitches()
{
    // Sums the kernel's context switch counters over the matching threads. The figure means
    // something only as a difference between two calls, as in idleMainThreadIsNotWoken.
    qint64 total = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Linux cuts a thread name to 15 characters, and this prefix is exactly 15 long, so
        // nothing after it could be matched here. A thread that ends between the listing and this
        // read gives empty text and is skipped.
        if (!readText(tasks.filePath(tid + "/comm")).startsWith("com.quindarvel."))
            continue;
        // Matches both the voluntary and the nonvoluntary counter line of the status file, so each
        // thread adds two numbers to the total.
        static const QRegularExpression switches(R"(ctxt_switches:\s+(\d+))");
        auto matches = switches.globalMatch(readText(tasks.filePath(tid + "/status")));
        while (matches.hasNext())
            total += matches.next().captured(1).toLongLong();
    }
    return total;
}

// One tick fed to the detector and the event it must return. Both times are seconds on the same
// clock, and seconds is not compared for noChange.
struct Step {
    double now;
    double lastPong;
    EventKind kind;
    double seconds;
};

} // namespace

// Lets the test table carry a whole list of steps in one column, as QTest keeps column values by
// meta type.
Q_DECLARE_METATYPE(QList<Step>)

class HangWatchdogTest : public QObject {
    Q_OBJECT

private slots:
    void detector_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        // The longest silence here is 10.99 - 10.0 = 0.99 s, just under the limit.
        QTest::newRow("short silences are no hang") << QList<Step>{
            {10.25, 10.0, EventKind::noChange, 0}, {10.99, 10.0, EventKind::noChange, 0}, {11.2, 11.1, EventKind::noChange, 0}};
        // 11.0 - 10.0 = 1.0 s, so the limit itself counts as a hang. At 11.25 the same hang goes
        // on and must not be captured again. At 12.5 the silence is down to 0.1 s, and the length
        // is 12.5 - 10.0 = 2.5 s, counted from the last pong before the hang and not from the
        // capture.
        QTest::newRow("exactly one second is a hang; the first is captured") << QList<Step>{
            {11.0, 10.0, EventKind::capture, 1.0}, {11.25, 10.0, EventKind::noChange, 0}, {12.5, 12.4, EventKind::ended, 2.5}};
        // The cooldown runs from the capture at 11.0, not from the end of that hang: 40.0 is 29 s
        // later and 41.0 is 30 s later. A hang that was not captured still gives an ended event,
        // of 40.25 - 38.5 = 1.75 s.
        QTest::newRow("a hang within 30 s of a capture is not captured, a hang 30 s later is") << QList<Step>{
            {11.0, 10.0, EventKind::capture, 1.0},
            {11.5, 11.4, EventKind::ended, 1.5},
            {40.0, 38.5, EventKind::noChange, 0},  // hung, but in the cooldown
            {40.25, 40.2, EventKind::ended, 1.75},
            {41.0, 39.9, EventKind::capture, 1.1},  // exactly 30 s after the last capture
        };
        // A pong can be newer than the tick's own time: 5.25 - 6.0 = -0.75 s. That counts as an
        // answer, and the length is still 5.25 - 3.0 = 2.25 s.
        QTest::newRow("a silence that turns negative ends the episode") << QList<Step>{
            {5.0, 3.0, EventKind::capture, 2.0}, {5.25, 6.0, EventKind::ended, 2.25}};
    }
    void detector()
    {
        QFETCH(QList<Step>, steps);
        // One detector serves the whole row, because it carries the current hang and the last
        // capture from tick to tick. The steps therefore depend on their order.
        HangDetectorCore detector;
        for (const Step &step : steps) {
            const Event event = detector.tick(step.now, step.lastPong);
            QCOMPARE(int(event.kind), int(step.kind));
            // The lengths come from subtracting doubles, and 41.0 - 39.9 is not exactly 1.1, hence
            // the small tolerance.
            if (step.kind != EventKind::noChange)
                QVERIFY(qAbs(event.seconds - step.seconds) < 1e-9);
        }
    }

    void euStackOutputIsShapedIntoACallGraph()
    {
        // 4242 is the process id. On Linux the main thread has the same id as its process, which
        // is how its block is told from those of the other threads.
        const auto shaped = EuStackSampleText::shape(fixture("eu-stack-output.txt"), 4242, "VorlixDesktop");
        QVERIFY(shaped);
        // The graph runs from the outermost frame inwards, one level deeper per line, the reverse
        // of eu-stack, where #0 is the innermost. The main-thread label and the layout matter
        // because CrashReportCore reads this text back below.
        QVERIFY(shaped->contains("\nCall graph:\n    1 Thread_4242   DispatchQueue_1: com.apple.main-thread  (serial)\n"
                                 "    + 1 ???  (in VorlixDesktop)  [0x000055d1f2a3a131]\n"
                                 "    +   1 __libc_start_main  (in libc.so.6)  [0x00007f3a1c645305]\n"));
        QVERIFY(shaped->contains("    1 Thread_4250\n    + 1 start_thread  (in libc.so.6)  [0x00007f3a1c6a81f5]\n"));
        QVERIFY(shaped->endsWith("1 __poll  (in libc.so.6)  [0x00007f3a1c72a1ff]\n\n"));
        // Module paths are cut to their file name: no user's home folder leaks.
        QVERIFY(!shaped->contains("/home/"));

        // The round trip: the crash report code must find the main thread in the shaped text and
        // list its frames innermost first. Argument types run straight on from the function name,
        // as in msleepunsigned long.
        QCOMPARE(CrashReportCore::sanitizedMainThreadLeafFrames(*shaped),
                 (QStringList{"libc.so.6`__GI___clock_nanosleep", "libc.so.6`__nanosleep",
                              "libQt6Core.so.6`QThread::msleepunsigned long", "VorlixDesktop`StatusPoller::pollOnce",
                              "libQt6Core.so.6`QObject::eventQEvent"}));

        // Output without any thread block gives no value, not an empty graph, so the caller can
        // tell a failed sample from a real one.
        QVERIFY(!EuStackSampleText::shape("eu-stack: dwfl_linux_proc_attach pid 4242: Operation not permitted\n", 4242,
                                          "VorlixDesktop"));
    }

    void mainThreadComesFirst()
    {
        // Thread 7 is listed first, but the process id passed in is 5, so the leaf frames must be
        // poll and main from thread 5, not worker.
        const QByteArray output = "TID 7:\n#0  0x1 worker - /lib/libx.so\nTID 5:\n#0  0x2 poll - /lib/libc.so.6\n"
                                  "#1  0x3 main - /opt/vorlix/VorlixDesktop\n";
        const auto shaped = EuStackSampleText::shape(output, 5, "VorlixDesktop");
        QVERIFY(shaped);
        QCOMPARE(CrashReportCore::sanitizedMainThreadLeafFrames(*shaped),
                 (QStringList{"libc.so.6`poll", "VorlixDesktop`main"}));
    }

    void samplerUsesAPrivateFileAndATimeLimit()
    {
        QString seenFolder;
        mode_t folderMode = 0;
        mode_t fileMode = 0;
        // The callback runs in place of eu-stack, the one moment when the sampler's private folder
        // is sure to exist. It only notes what it sees; the checks follow once the sampler has
        // returned.
        FakeProcessRunner runner([&](const ProcessRequest &) {
            const QDir runtime(XdgPaths::runtimeDir());
            const QStringList folders = runtime.entryList({"vorlix-hang-*"}, QDir::Dirs);
            if (folders.size() == 1) {
                seenFolder = runtime.filePath(folders.first());
                struct stat info {};
                // The mask drops the file type bits and keeps the permission and special bits, so
                // the result can be compared with 0700 as a whole.
                if (::stat(QFile::encodeName(seenFolder).constData(), &info) == 0)
                    folderMode = info.st_mode & 07777;
                const QStringList files = QDir(seenFolder).entryList(QDir::Files);
                if (files.size() == 1 && ::stat(QFile::encodeName(seenFolder + "/" + files.first()).constData(), &info) == 0)
                    fileMode = info.st_mode & 07777;
            }
            // The fixture was taken from process 4242. Putting in this process's id makes its
            // first thread pass for our main thread.
            return FakeProcessRunner::exited(0, fixture("eu-stack-output.txt").replace("4242", QByteArray::number(::getpid())));
        });
        const auto sample = HangWatchdog::sampleOwnProcess(runner);
        QVERIFY(sample);
        QVERIFY(sample->contains("com.apple.main-thread"));

        QCOMPARE(runner.requests().size(), 1);
        const ProcessRequest request = runner.requests().constFirst();
        QVERIFY(request.program.endsWith("eu-stack"));
        QCOMPARE(request.arguments, (QStringList{"-m", "-p", QString::number(::getpid())}));
        QVERIFY(request.timeout.count() > 0 && request.timeout.count() <= 30000);

        // Without this check a callback that found no folder would let the last check pass on an
        // empty path.
        QVERIFY(!seenFolder.isEmpty());
        QCOMPARE(folderMode, mode_t(0700));
        QCOMPARE(fileMode, mode_t(0600));
        QVERIFY(!QFileInfo::exists(seenFolder));
    }

    void samplerFailuresGiveNoSample()
    {
        // A default ProcessResult stands for a program that did not run to an end.
        FakeProcessRunner notStarted([](const ProcessRequest &) { return ProcessResult{}; });
        QVERIFY(!HangWatchdog::sampleOwnProcess(notStarted));
        FakeProcessRunner timedOut([](const ProcessRequest &) {
            ProcessResult result;
            result.outcome = ProcessResult::Outcome::TimedOut;
            // Part of the output arrived before the time limit. It must be dropped, since a
            // cut-off stack could pass for a complete one.
            result.standardOutput = "TID 1:\n";
            return result;
        });
        QVERIFY(!HangWatchdog::sampleOwnProcess(timedOut));
        FakeProcessRunner denied([](const ProcessRequest &) {
            return FakeProcessRunner::exited(2, {}, "eu-stack: Operation not permitted\n");
        });
        QVERIFY(!HangWatchdog::sampleOwnProcess(denied));
        // The private folder has to go on the failure paths too, not only after a good sample.
        QVERIFY(QDir(XdgPaths::runtimeDir()).entryList({"vorlix-hang-*"}, QDir::Dirs).isEmpty());
    }

    void hangLogFormatsAndRotation()
    {
        // A fixed time in UTC, 2026-01-05 09:14:03.123, makes the text the same in each time zone.
        // The log shows whole seconds, so the .123 is cut.
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(1767604443123LL, Qt::UTC);
        const QString heading = HangLog::heading(at, 1250, 77, "dev");
        QCOMPARE(heading, QString::fromUtf8("===== MAIN-THREAD HANG DETECTED at 2026-01-05T09:14:03Z "
                                            "(unresponsive \u22651250ms, pid 77, version dev) =====\n"));
        QCOMPARE(HangLog::report(heading, std::nullopt),
                 heading + QString::fromUtf8("(sample unavailable \u2014 /usr/bin/sample failed to run)\n"
                                             "===== END HANG REPORT =====\n"));
        QCOMPARE(HangLog::report(heading, QStringLiteral("Call graph:\n\n")),
                 heading + "Call graph:\n\n===== END HANG REPORT =====\n");
        // Recovery time is given to one decimal and rounded: 1.26 becomes 1.3.
        QCOMPARE(HangLog::recoveryLine(1.26, at),
                 QStringLiteral("===== MAIN-THREAD HANG RECOVERED after 1.3s at 2026-01-05T09:14:03Z =====\n"));

        // Qt reports the rights of the owner and those of the current user as separate flags. Both
        // sets are set for one's own file, so an exact comparison needs both.
        const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner
            | QFileDevice::ReadUser | QFileDevice::WriteUser;
        // Neither hanglog nor sub has been created by this test, so append has to make the folders
        // itself.
        const QString path = TempHome::current()->path("hanglog/sub/diagnostics-hang.log");
        HangLog::append(path, "first\n");
        QCOMPARE(readText(path), QStringLiteral("first\n"));
        QCOMPARE(QFile::permissions(path), ownerOnly);
        // A log an earlier version left readable by others is narrowed.
        QVERIFY(QFile::setPermissions(path, ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        HangLog::append(path, "second\n");
        QCOMPARE(QFile::permissions(path), ownerOnly);

        // Exactly 5 MiB stays; one byte more moves it aside at the next append.
        {
            // The inner scope closes the file, and so flushes it, before append looks at its size.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QByteArray(HangLog::rotateAbove, 'x'));
        }
        QFile::remove(path + ".1");
        // The size is checked before writing. The file is exactly at the limit, so it stays and
        // grows to the limit plus 2 bytes. The next append finds it over the limit, moves it to .1
        // and starts a new file with just "b\n".
        HangLog::append(path, "a\n");
        QCOMPARE(QFileInfo(path).size(), HangLog::rotateAbove + 2);
        QVERIFY(!QFileInfo::exists(path + ".1"));
        HangLog::append(path, "b\n");
        QCOMPARE(QFileInfo(path + ".1").size(), HangLog::rotateAbove + 2);
        QCOMPARE(readText(path), QStringLiteral("b\n"));
        QCOMPARE(QFile::permissions(path), ownerOnly);
    }

    void blockedMainThreadIsCapturedOncePerCooldown_data()
    {
        QTest::addColumn<bool>("alarmTaken");
        QTest::newRow("main-loop alarm") << false;
        // Another alarm holds the hook: the watchdog falls back to pongs.
        QTest::newRow("pong timer") << true;
    }
    void blockedMainThreadIsCapturedOncePerCooldown()
    {
        QFETCH(bool, alarmTaken);
        // Held until the test ends, so the watchdog cannot get the alarm in the second row. The
        // hour's delay keeps this alarm from going off meanwhile.
        const std::unique_ptr<MainLoopAlarm> other = alarmTaken ? MainLoopAlarm::install(std::chrono::hours(1)) : nullptr;
        QCOMPARE(other != nullptr, alarmTaken);
        Recorder recorder;
        // The flag becomes 0 or 1 in the path, giving each row its own log, so the counts below do
        // not include the other row's hang.
        const QString logPath = TempHome::current()->path(QStringLiteral("watchdog-%1/diagnostics-hang.log").arg(alarmTaken));
        HangWatchdog watchdog(recordingHooks(recorder, logPath));
        watchdog.start();
        // A second start must change nothing; a doubled watch would break the counts of one report
        // and two lines below.
        watchdog.start();

        TestWait::run(600);  // the main thread answers: no hang
        QVERIFY(recorder.lines().isEmpty());

        // Half a second over the limit, so that the watchdog can notice the hang before the block
        // ends.
        QThread::msleep(1500);  // the main thread stops answering
        // The recovery line and the report are awaited separately, because finding one in the log
        // does not prove that the other has been written.
        QTRY_VERIFY_WITH_TIMEOUT(readText(logPath).contains("MAIN-THREAD HANG RECOVERED"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(readText(logPath).contains("===== END HANG REPORT ====="), 15000);

        const QString log = readText(logPath);
        // Captures the length, the process id and the version. The heading and the body must be
        // adjacent, so a recovery line written into the middle of a report would fail the match.
        static const QRegularExpression heading(QString::fromUtf8(
            R"(===== MAIN-THREAD HANG DETECTED at \d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ \(unresponsive \x{2265}(\d+)ms, pid (\d+), version ([^)]+)\) =====\n)"
            R"(\(sample unavailable \x{2014} /usr/bin/sample failed to run\)\n===== END HANG REPORT =====\n)"));
        const auto match = heading.match(log);
        QVERIFY2(match.hasMatch(), qPrintable(log));
        QVERIFY(match.captured(1).toLongLong() >= 1000);
        QCOMPARE(match.captured(2).toLongLong(), qint64(::getpid()));
        QCOMPARE(match.captured(3), AppVersionFacts::buildIfKnown().value_or(QStringLiteral("dev")));
        QCOMPARE(log.count("MAIN-THREAD HANG DETECTED"), 1);

        const QStringList lines = recorder.lines();
        QCOMPARE(lines.size(), 2);
        // The stack is empty because sampling failed. The length must be the very number in the
        // log heading, and the queue entry below must carry it too, so that the three records can
        // be matched.
        QCOMPARE(lines.at(0), QStringLiteral("MAIN-STALL durationMs=%1 pid=%2 mainStack=").arg(match.captured(1)).arg(::getpid()));
        QVERIFY(lines.at(1).startsWith("MAIN-STALL recovered durationMs="));
        QCOMPARE(recorder.enqueuedCount(), 1);
        QVERIFY(!recorder.enqueued.constFirst().first.has_value());
        QCOMPARE(recorder.enqueued.constFirst().second, match.captured(1).toLongLong());

        // A second hang inside the 30 s cooldown is neither captured nor reported as recovered.
        QThread::msleep(1500);
        TestWait::run(1000);
        // The text searched for is in both the DETECTED and the RECOVERED line, so 2 means one of
        // each from the first hang and nothing from the second.
        QCOMPARE(readText(logPath).count("MAIN-THREAD HANG"), 2);
        QCOMPARE(recorder.lines().size(), 2);
    }

    void idleMainThreadIsNotWoken()
    {
        // An idle app pays nothing for the watchdog: nothing is posted to the
        // main thread and the watchdog's own threads sleep.
        Recorder recorder;
        HangWatchdog watchdog(recordingHooks(recorder, TempHome::current()->path("idle/diagnostics-hang.log")));
        watchdog.start();
        TestWait::run(50);

        struct MetaCallCounter : QObject {
            int count = 0;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                // Calls queued to the application object arrive as MetaCall events, which is how
                // another thread would wake the main loop. Returning false lets each event go on
                // to its receiver.
                if (watched == QCoreApplication::instance() && event->type() == QEvent::MetaCall)
                    ++count;
                return false;
            }
        } counter;
        QCoreApplication::instance()->installEventFilter(&counter);
        // Taken after the 50 ms run above, so the wake-ups of starting the threads are not
        // counted.
        const qint64 switchesBefore = watchdogThreadSwitches();
        QEventLoop idle;
        QTimer::singleShot(1500, &idle, &QEventLoop::quit);
        idle.exec();
        const qint64 switches = watchdogThreadSwitches() - switchesBefore;
        QCoreApplication::instance()->removeEventFilter(&counter);
        QCOMPARE(counter.count, 0);
        // One switch is tolerated. A watchdog polling every 250 ms would make about 6 in these 1.5
        // s.
        QVERIFY2(switches <= 1, qPrintable(QString::number(switches)));

        // Still on watch.
        QThread::msleep(1300);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.lines().size() == 2, 10000);
    }

    void startupIsNoHang()
    {
        Recorder recorder;
        // The last argument puts the watchdog in start-up, during which no block is reported until
        // startupFinished is called.
        HangWatchdog watchdog(recordingHooks(recorder, TempHome::current()->path("startup/diagnostics-hang.log")),
                              true);
        watchdog.start();
        TestWait::run(100);
        QThread::msleep(1500);  // the first frame takes long
        TestWait::run(600);
        QVERIFY(recorder.lines().isEmpty());

        // A block that outlasts start-up counts from its end: start-up ends
        // 0.4 s into a 1.9 s block, which is then a hang of at least 1 s.
        TestWait::run(100);
        // The end of start-up has to come from another thread, as the main thread is asleep when
        // it falls due.
        std::thread ender([&watchdog] {
            QThread::msleep(400);
            watchdog.startupFinished();
        });
        QThread::msleep(1900);
        // Joined before any check can leave the function, since the thread uses the watchdog by
        // reference and a std::thread destroyed unjoined ends the program.
        ender.join();
        QTRY_VERIFY_WITH_TIMEOUT(recorder.lines().size() == 2, 10000);
        const QStringList lines = recorder.lines();
        static const QRegularExpression stall(R"(^MAIN-STALL durationMs=(\d+) )");
        const auto match = stall.match(lines.at(0));
        QVERIFY2(match.hasMatch(), qPrintable(lines.at(0)));
        // The block goes on for 1900 - 400 = 1500 ms after start-up ends, so a length counted from
        // there lies between 1000 and 1500.
        QVERIFY(match.captured(1).toLongLong() >= 1000 && match.captured(1).toLongLong() < 1500);
        QVERIFY(lines.at(1).startsWith("MAIN-STALL recovered durationMs="));
    }

    void appHangIsSampledLoggedAndQueued()
    {
        // The app's own path: real sampler, hang log in the home folder, crash queue.
        HangWatchdog watchdog;
        watchdog.start();
        TestWait::run(500);
        QThread::msleep(1500);
        const QString logPath = HangLog::path();
        QCOMPARE(logPath, VorlixIdentity::resolveHome() + "/diagnostics-hang.log");
        QTRY_VERIFY_WITH_TIMEOUT(readText(logPath).contains("===== END HANG REPORT ====="), 30000);
        const QString log = readText(logPath);
        // Without ptrace permission the sampler fails; the report is written anyway.
        const bool sampled = log.contains("\nCall graph:\n");
        QVERIFY2(sampled || log.contains("(sample unavailable"), qPrintable(log));
        if (sampled)
            QVERIFY(log.contains("com.apple.main-thread"));
        else
            qInfo("eu-stack could not sample this process; the report says so");

        QDir queue(CrashReportManager::queueFolder());
        // Exactly one file is expected: the tests above put recording hooks in place of the queue,
        // so only this hang reaches it.
        QTRY_VERIFY_WITH_TIMEOUT(queue.entryList({"*.json"}, QDir::Files).size() == 1, 10000);
        QFile file(queue.filePath(queue.entryList({"*.json"}, QDir::Files).constFirst()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // With exceptions off, bad JSON gives a discarded value, which the is_object check then
        // turns into an ordinary test failure.
        const auto record = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
        QVERIFY(record.is_object());
        QCOMPARE(QString::fromStdString(record["error"]["name"].get<std::string>()), QStringLiteral("MainThreadHang"));
        QVERIFY(record["hang"]["unresponsive_ms"].get<qint64>() >= 1000);
        QVERIFY(!record["hang"]["leaf_frames"].empty());
        qInfo("leaf frames: %s", record["hang"]["leaf_frames"].dump().c_str());
        // With no sample there are no real frames, so a fixed placeholder takes their place and
        // leaf_frames is not empty in either case.
        if (!sampled)
            QCOMPARE(QString::fromStdString(record["hang"]["leaf_frames"][0].get<std::string>()),
                     QStringLiteral("unknown`sample-unavailable"));
    }
};

VORLIX_TEST_MAIN_CORE(HangWatchdogTest)
#include "HangWatchdogTest.moc"
