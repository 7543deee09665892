#include "MainLoopAlarm.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

#include <glib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

// Shared with the hook, which is a plain function the main loop calls.
std::atomic<int> g_alarmFd{-1};
std::atomic<qint64> g_lastAnswerNs{0};
std::atomic<bool> g_loopWaiting{false};
GPollFunc g_previousPoll = nullptr;  // set before the hook is installed
qint64 g_afterNs = 0;
qint64 g_armedUntilNs = 0;           // main thread only: 0 while disarmed

qint64 monotonicNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Sets the timer to go off once at `atNs` (0 disarms it).
void setTimer(int fd, qint64 atNs)
{
    itimerspec when{};
    if (atNs > 0) {
        when.it_value.tv_sec = time_t(atNs / 1000000000);
        when.it_value.tv_nsec = long(atNs % 1000000000);
    }
    ::timerfd_settime(fd, atNs > 0 ? TFD_TIMER_ABSTIME : 0, &when, nullptr);
}

// The main loop's poll: it came back to wait, so it answers; while it may
// block no alarm is set; once awake, the alarm is set again (only when it
// would otherwise go off within half its time, so a loop that turns fast
// makes few calls).
gint pollWithAlarm(GPollFD *fds, guint count, gint timeout)
{
    const int fd = g_alarmFd.load(std::memory_order_acquire);
    if (fd < 0)
        return g_previousPoll(fds, count, timeout);
    qint64 now = monotonicNs();
    g_lastAnswerNs.store(now, std::memory_order_relaxed);
    const bool mayBlock = timeout != 0;
    if (mayBlock) {
        g_loopWaiting.store(true, std::memory_order_release);
        if (g_armedUntilNs != 0) {
            setTimer(fd, 0);
            g_armedUntilNs = 0;
        }
    }
    const gint result = g_previousPoll(fds, count, timeout);
    if (mayBlock) {
        now = monotonicNs();
        g_lastAnswerNs.store(now, std::memory_order_relaxed);
        g_loopWaiting.store(false, std::memory_order_release);
    }
    if (g_armedUntilNs - now < g_afterNs / 2) {
        g_armedUntilNs = now + g_afterNs;
        setTimer(fd, g_armedUntilNs);
    }
    return result;
}

bool hasGlibDispatcher()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return false;
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    return dispatcher && dispatcher->inherits("QEventDispatcherGlib");
}

} // namespace

std::unique_ptr<MainLoopAlarm> MainLoopAlarm::install(std::chrono::nanoseconds after)
{
    if (!hasGlibDispatcher() || g_alarmFd.load() >= 0)
        return nullptr;
    const int fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    if (fd < 0)
        return nullptr;
    // The application object's dispatcher on the main thread runs the
    // default context.
    GMainContext *context = g_main_context_default();
    const GPollFunc current = g_main_context_get_poll_func(context);
    if (current != pollWithAlarm)
        g_previousPoll = current;
    g_afterNs = qint64(after.count());
    g_armedUntilNs = 0;
    g_loopWaiting.store(false);
    g_lastAnswerNs.store(monotonicNs());
    g_alarmFd.store(fd, std::memory_order_release);
    g_main_context_set_poll_func(context, pollWithAlarm);
    return std::unique_ptr<MainLoopAlarm>(new MainLoopAlarm(fd));
}

MainLoopAlarm::MainLoopAlarm(int fd) : m_fd(fd) {}

MainLoopAlarm::~MainLoopAlarm()
{
    g_alarmFd.store(-1, std::memory_order_release);
    // On the main thread the loop is not inside the hook: take it out and
    // close the timer. Elsewhere the hook stays and passes straight through,
    // and the timer stays open, so the loop never touches a reused descriptor.
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        GMainContext *context = g_main_context_default();
        if (g_main_context_get_poll_func(context) == pollWithAlarm)
            g_main_context_set_poll_func(context, g_previousPoll);
        ::close(m_fd);
    }
}

void MainLoopAlarm::acknowledge()
{
    quint64 expirations = 0;
    while (::read(m_fd, &expirations, sizeof expirations) < 0 && errno == EINTR) {
    }
}

void MainLoopAlarm::setFor(double at)
{
    setTimer(m_fd, std::max<qint64>(1, qint64(at * 1e9)));
}

MainLoopAlarm::State MainLoopAlarm::state() const
{
    State state;
    state.waiting = g_loopWaiting.load(std::memory_order_acquire);
    state.lastAnswer = double(g_lastAnswerNs.load(std::memory_order_relaxed)) / 1e9;
    return state;
}

double MainLoopAlarm::now()
{
    return double(monotonicNs()) / 1e9;
}
