/*
 * Watches the main thread from a queue thread and samples the process on a second, capture thread
 * when it stays silent. Either the main-loop alarm or a pong timer leads to evaluate(), which
 * feeds the last answer to the detector and acts on its event. A capture is handed to the capture
 * thread, since sampling may take seconds, and its report comes back to the queue thread, the one
 * that writes the hang log. The detector and the timers belong to the queue thread; other threads
 * reach them by handing work to its context object.
 */
#include "HangWatchdog.h"

#include "AppVersionFacts.h"
#include "CrashReportManager.h"
#include "EuStackSampleText.h"
#include "HangLog.h"
#include "MainLoopAlarm.h"
#include "ZavDiagFile.h"

#include <CrashReportCore/CrashReportCore.h>
#include <DesktopIsolationCore/TerminalEnvironment.h>
#include <Platform/ProcessRunner.h>
#include <Platform/XdgPaths.h>
#include <WireCore/ThreadHandOff.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <limits>
#include <cstring>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr std::chrono::seconds kSamplerTimeLimit{10};
// Longer than the sampler's 10 s limit, so a capture under way can normally finish before its
// thread is given up.
constexpr unsigned long kThreadStopWaitMs = 30000;

// Set only by shared(), so the static functions can tell whether the app's watchdog exists without
// creating it.
HangWatchdog *g_shared = nullptr;

// A private folder (0700) and a file in it that nobody else can predict;
// both are removed when this goes.
class PrivateSampleFile {
public:
    PrivateSampleFile()
    {
        QString base = XdgPaths::runtimeDir();
        if (base.isEmpty() || !QFileInfo(base).isWritable())
            base = QDir::tempPath();
        // mkdtemp writes the chosen name over the XXXXXX in place, which is why this is a mutable
        // byte array and is kept afterwards.
        QByteArray folder = QFile::encodeName(base + QStringLiteral("/vorlix-hang-XXXXXX"));
        if (!::mkdtemp(folder.data()))
            return;
        m_folder = folder;
        static constexpr char suffix[] = ".sample.txt";
        QByteArray file = m_folder + "/vorlix-hang-" + QByteArray::number(qint64(::getpid())) + "-XXXXXX" + suffix;
        // mkstemps needs the length of the fixed ending, here 11, to find the XXXXXX before it.
        m_fd = ::mkstemps(file.data(), int(std::strlen(suffix)));
        if (m_fd >= 0)
            m_file = file;
    }
    ~PrivateSampleFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // The file goes before the folder, as rmdir removes only an empty one.
        if (!m_file.isEmpty())
            ::unlink(m_file.constData());
        if (!m_folder.isEmpty())
            ::rmdir(m_folder.constData());
    }
    PrivateSampleFile(const PrivateSampleFile &) = delete;
    PrivateSampleFile &operator=(const PrivateSampleFile &) = delete;

    bool isValid() const { return m_fd >= 0; }

    // Good for one call: it writes everything, resuming after short writes and interrupted calls,
    // then closes the descriptor. From then on isValid() is false, and the destructor has nothing
    // left to close.
    bool write(const QByteArray &data)
    {
        const char *at = data.constData();
        qsizetype left = data.size();
        while (left > 0) {
            const ssize_t n = ::write(m_fd, at, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            at += n;
            left -= n;
        }
        const bool closed = ::close(m_fd) == 0;
        m_fd = -1;
        return closed;
    }

    std::optional<QString> readText() const
    {
        QFile file(QFile::decodeName(m_file));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QByteArray data = file.readAll();
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString text = decoder.decode(data);
        // Bytes that are not valid UTF-8 make the whole text count as missing, instead of passing
        // on replacement characters.
        if (decoder.hasError())
            return std::nullopt;
        return text;
    }

private:
    QByteArray m_folder;
    QByteArray m_file;
    int m_fd = -1;
};

QString processName()
{
    const QString name = QCoreApplication::applicationName();
    if (!name.isEmpty())
        return name;
    // Without an application name, the last path section of the running executable stands in.
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section(QLatin1Char('/'), -1);
}

} // namespace

// Each empty hook gets its default on its own, so a caller can replace just one. An infinite
// m_startupEnd means start-up is still going on; otherwise silence counts from construction.
HangWatchdog::HangWatchdog(Hooks hooks, bool awaitStartup)
    : m_hooks(std::move(hooks))
    , m_pong(std::make_shared<PongState>())
    , m_startupEnd(awaitStartup ? std::numeric_limits<double>::infinity() : monotonicNow())
{
    if (!m_hooks.sample)
        m_hooks.sample = [] { return sampleOwnProcess(); };
    if (!m_hooks.enqueue)
        m_hooks.enqueue = &CrashReportManager::enqueueHangReport;
    if (!m_hooks.diagnosticLog)
        m_hooks.diagnosticLog = [](const QString &line) { ZavDiagFile::log(line); };
    if (!m_hooks.logPath)
        m_hooks.logPath = &HangLog::path;
    // Starts at the present time, because a last answer of 0 would look like a silence as long as
    // the clock's whole reading.
    m_pong->lastPong = monotonicNow();
    m_queueThread.setObjectName(QStringLiteral("com.quindarvel.vorlix-status.hang-watchdog"));
    m_captureThread.setObjectName(QStringLiteral("com.quindarvel.vorlix-status.hang-capture"));
    ThreadHandOff::watchEnd(&m_queueThread);
    ThreadHandOff::watchEnd(&m_captureThread);
}

HangWatchdog::~HangWatchdog()
{
    // The timers are deleted on their own thread, so this comes while that thread's event loop
    // still runs.
    stopTimer();
    // The capture thread ends first because its work posts to the queue thread's context. The
    // contexts are deleted only after both threads have been dealt with.
    for (QThread *thread : {&m_captureThread, &m_queueThread}) {
        thread->quit();
        if (thread->isRunning() && !thread->wait(kThreadStopWaitMs)) {
            thread->terminate();
            thread->wait(kThreadStopWaitMs);
        }
        ThreadHandOff::joined(thread);
    }
    delete m_captureContext;
    delete m_queueContext;
}

HangWatchdog &HangWatchdog::shared()
{
    static HangWatchdog *instance = [] {
        g_shared = new HangWatchdog({}, true);
        return g_shared;
    }();
    return *instance;
}

double HangWatchdog::monotonicNow()
{
    return MainLoopAlarm::now();
}

void HangWatchdog::start()
{
    QMutexLocker lock(&m_startLock);
    if (m_started)
        return;
    m_started = true;
    m_alarm = MainLoopAlarm::install(std::chrono::milliseconds(qint64(HangDetectorCore::threshold * 1000)));
    // The context objects are the addresses for work on the two threads. They are created here and
    // moved before the threads start, so work can be queued to them at once.
    m_queueContext = new QObject;
    m_captureContext = new QObject;
    m_queueContext->moveToThread(&m_queueThread);
    m_captureContext->moveToThread(&m_captureThread);
    m_queueThread.start(QThread::LowPriority);
    m_captureThread.start(QThread::LowPriority);
    // Waits until the timers and the notifier exist. Only then does m_watching let
    // startupFinished() post to the queue thread.
    ThreadHandOff::runAndWait(m_queueContext, [this] { startWatching(); });
    m_watching.store(true, std::memory_order_release);
    // The pong goes to the application object; stop before it is destroyed.
    if (this == g_shared)
        qAddPostRoutine(&HangWatchdog::stopSharedBeforeAppExit);
}

// On the queue thread.
void HangWatchdog::startWatching()
{
    // Created on the queue thread, which must own its timers and notifiers. This one is not
    // started here; evaluate() runs it only while a hang lasts.
    m_recheck = new QTimer(m_queueContext);
    m_recheck->setTimerType(Qt::CoarseTimer);
    m_recheck->setInterval(tickMilliseconds);
    QObject::connect(m_recheck, &QTimer::timeout, m_queueContext, [this] { evaluate(); });
    if (m_alarm) {
        m_alarmNotifier = new QSocketNotifier(m_alarm->descriptor(), QSocketNotifier::Read, m_queueContext);
        QObject::connect(m_alarmNotifier, &QSocketNotifier::activated, m_queueContext, [this] {
            m_alarm->acknowledge();
            evaluate();
        });
    } else {
        m_timer = new QTimer(m_queueContext);
        m_timer->setTimerType(Qt::CoarseTimer);
        m_timer->setInterval(tickMilliseconds);
        QObject::connect(m_timer, &QTimer::timeout, m_queueContext, [this] { tick(); });
        m_timer->start();
    }
    // Skipped when start-up was already marked as finished before watching began.
    if (std::isinf(m_startupEnd.load())) {
        m_startupLimit = new QTimer(m_queueContext);
        m_startupLimit->setSingleShot(true);
        m_startupLimit->setTimerType(Qt::CoarseTimer);
        m_startupLimit->setInterval(std::chrono::seconds(startupLimitSeconds));
        QObject::connect(m_startupLimit, &QTimer::timeout, m_queueContext, [this] { startupFinished(); });
        m_startupLimit->start();
    }
}

void HangWatchdog::startupFinished()
{
    double expected = std::numeric_limits<double>::infinity();
    // Only the first caller swaps infinity for a time, so the app's call and the 30 s limit can
    // both arrive and the earlier one counts.
    if (!m_startupEnd.compare_exchange_strong(expected, monotonicNow()))
        return;
    // Before watching has begun there may be no context to post to; the stored time is enough, as
    // evaluate() reads it later.
    if (m_watching.load(std::memory_order_acquire))
        ThreadHandOff::post(m_queueContext, [this] { evaluate(); });
}

void HangWatchdog::appStartupFinished()
{
    if (g_shared)
        g_shared->startupFinished();
}

void HangWatchdog::stopSharedBeforeAppExit()
{
    if (!g_shared)
        return;
    g_shared->stopTimer();
    // A hang capture still running uses the shared process runner, which goes
    // with the program's statics: it ends first (the sampler has its own limit).
    g_shared->m_captureThread.quit();
    if (g_shared->m_captureThread.wait(kThreadStopWaitMs))
        ThreadHandOff::joined(&g_shared->m_captureThread);
}

void HangWatchdog::stopTimer()
{
    QMutexLocker lock(&m_startLock);
    if (!m_started || !m_queueThread.isRunning())
        return;
    // Deleted on the thread that owns them, with the caller waiting. The pointers are cleared so
    // that an evaluate() still queued finds no m_recheck and stops early, and a second stopTimer()
    // deletes nothing twice.
    ThreadHandOff::runAndWait(m_queueContext, [this] {
        for (QObject *object : std::initializer_list<QObject *>{m_timer, m_recheck, m_startupLimit, m_alarmNotifier})
            delete object;
        m_timer = nullptr;
        m_recheck = nullptr;
        m_startupLimit = nullptr;
        m_alarmNotifier = nullptr;
    });
}

// Without the main-loop alarm: a pong to the main thread, then a look.
void HangWatchdog::tick()
{
    if (QCoreApplication *app = QCoreApplication::instance()) {
        // The lambda holds its own share of the pong state, so a pong that runs after the watchdog
        // is gone still writes to live memory.
        ThreadHandOff::post(app, [pong = m_pong] {
            QMutexLocker lock(&pong->lock);
            pong->lastPong = monotonicNow();
        });
    }
    // Does not wait for the pong just posted: it judges by earlier ones, so a responsive main
    // thread normally shows a silence of about one 250 ms tick.
    evaluate();
}

// One detector step on the queue thread: when did the main thread last answer?
void HangWatchdog::evaluate()
{
    const double now = monotonicNow();
    double lastAnswer = 0;
    bool waiting = false;
    if (m_alarm) {
        const MainLoopAlarm::State state = m_alarm->state();
        waiting = state.waiting;
        // A loop waiting for events is idle, not silent, so its last answer is now and the silence
        // is 0.
        lastAnswer = waiting ? now : state.lastAnswer;
    } else {
        QMutexLocker lock(&m_pong->lock);
        lastAnswer = m_pong->lastPong;
    }
    // Nothing before the end of start-up counts as silence.
    const double startupEnd = m_startupEnd.load();
    const bool startingUp = std::isinf(startupEnd);
    // With a last answer at 9.5, start-up ended at 12.0 and now at 12.4, the silence is 0.4 s, not
    // 2.9 s. During start-up it is 0.
    lastAnswer = std::max(lastAnswer, startingUp ? now : startupEnd);

    const HangDetectorCore::Event event = m_detector.tick(now, lastAnswer);
    switch (event.kind) {
    case HangDetectorCore::Event::Kind::capture:
        // A hang that starts within the capture cooldown gives no capture event, so this stays
        // false and its end is not logged either.
        m_capturedEpisode = true;
        captureHang(qint64(event.seconds * 1000.0));
        break;
    case HangDetectorCore::Event::Kind::ended:
        if (m_capturedEpisode) {
            m_capturedEpisode = false;
            HangLog::append(m_hooks.logPath(), HangLog::recoveryLine(event.seconds, QDateTime::currentDateTimeUtc()));
            m_hooks.diagnosticLog(QStringLiteral("MAIN-STALL recovered durationMs=")
                                  + QString::number(qint64(event.seconds * 1000.0)));
        }
        break;
    case HangDetectorCore::Event::Kind::noChange:
        break;
    }

    // The first look after start-up drops the limit timer, which has no further use.
    if (!startingUp && m_startupLimit) {
        delete m_startupLimit;
        m_startupLimit = nullptr;
    }
    // Without the alarm the pong timer keeps calling, so nothing needs scheduling here.
    if (!m_alarm || !m_recheck)
        return;
    // While a hang lasts, look for its end; a loop seen busy (start-up just
    // over, or back briefly) is looked at again when it would be hung.
    if (m_detector.isHung) {
        if (!m_recheck->isActive())
            m_recheck->start();
        return;
    }
    m_recheck->stop();
    // Sets the next look for the moment the silence would reach the threshold: last answer 20.0,
    // look at 21.0. A waiting loop needs none, and the end of start-up posts its own.
    if (!waiting && !startingUp)
        m_alarm->setFor(lastAnswer + HangDetectorCore::threshold);
}

void HangWatchdog::captureHang(qint64 unresponsiveMs)
{
    const qint64 pid = ::getpid();
    // Built before the hand-off, so the report carries the time of detection even when sampling
    // delays it. For a short hang the recovery line can therefore stand above its report.
    const QString heading = HangLog::heading(QDateTime::currentDateTimeUtc(), unresponsiveMs, pid,
                                             AppVersionFacts::buildIfKnown().value_or(QStringLiteral("dev")));
    ThreadHandOff::post(m_captureContext, [this, heading, unresponsiveMs, pid] {
        const std::optional<QString> sample = m_hooks.sample();
        const QStringList leaves = sample ? CrashReportCore::sanitizedMainThreadLeafFrames(sample) : QStringList();
        m_hooks.diagnosticLog(QStringLiteral("MAIN-STALL durationMs=") + QString::number(unresponsiveMs)
                              + QStringLiteral(" pid=") + QString::number(pid) + QStringLiteral(" mainStack=")
                              + leaves.join(QStringLiteral(" | ")));
        const QString report = HangLog::report(heading, sample);
        // Written on the queue thread, like the recovery line, so appends and log rotation do not
        // run at the same time. Without a sample the report is still written, with the
        // "unavailable" line.
        ThreadHandOff::post(m_queueContext, [this, report] { HangLog::append(m_hooks.logPath(), report); });
        m_hooks.enqueue(sample, unresponsiveMs);
    });
}

std::optional<QString> HangWatchdog::sampleOwnProcess()
{
    return sampleOwnProcess(SystemProcessRunner::shared());
}

std::optional<QString> HangWatchdog::sampleOwnProcess(ProcessRunner &runner)
{
    const qint64 pid = ::getpid();
    // Where Yama limits ptrace to ancestors, let our own children (the
    // sampler) attach; fails harmlessly elsewhere.
    ::prctl(PR_SET_PTRACER, static_cast<unsigned long>(pid), 0, 0, 0);

    // Made before the sampler runs, so that no sample is taken when there is nowhere to put it.
    // Its destructor removes file and folder on every return below.
    PrivateSampleFile file;
    if (!file.isValid())
        return std::nullopt;

    ProcessRequest request;
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("eu-stack"));
    request.program = tool.isEmpty() ? QStringLiteral("eu-stack") : tool;
    request.arguments = {QStringLiteral("-m"), QStringLiteral("-p"), QString::number(pid)};
    request.environment = TerminalEnvironment::forChildProcess();
    request.timeout = kSamplerTimeLimit;
    const ProcessResult result = runner.run(request);
    // The exit status is not looked at: output of a sampler that ended by itself goes on to
    // shape(), which decides whether it is usable.
    if (result.outcome == ProcessResult::Outcome::FailedToStart || result.endedByRunner())
        return std::nullopt;

    const std::optional<QString> shaped = EuStackSampleText::shape(result.standardOutput, pid, processName());
    if (!shaped || !file.write(shaped->toUtf8()))
        return std::nullopt;
    // The text is read back while the file still exists; the returned string outlives it.
    return file.readText();
}
