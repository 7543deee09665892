/*
 * Keeps the published daemon state current by running the status tool on a worker pool, one run at
 * a time. A poll goes through readStatus, which stores the reading with remember, hands the raw
 * text out through statusRead, and then drains the completions. Parsing that text into published
 * values is left to the listener, through apply, markUnavailable or markStale. The stored reading
 * and the process handle form a pair that lets routinePoll replay an answer instead of starting
 * the tool again.
 */
#include "DaemonStatusCycle.h"

#include "DaemonStatusSnapshot.h"
#include "DaemonTool.h"

#include <Platform/SignalWait.h>

#include <QCoroFuture>
#include <QFileInfo>
#include <QFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {
// Lets a caller await one applied poll.
struct AppliedPoll : QObject {
    Q_OBJECT
public:
    // Emitted by the poll's completion, or through the event loop when the cycle is destroyed
    // first.
    Q_SIGNAL void done();
};
} // namespace

DaemonStatusCycle::DaemonStatusCycle(DaemonTool &tool, QObject *parent) : QObject(parent), m_tool(tool) {}

// The process handle belongs to this object and is closed here and in remember.
DaemonStatusCycle::~DaemonStatusCycle()
{
    if (m_daemonProcess >= 0)
        ::close(m_daemonProcess);
}

void DaemonStatusCycle::poll(std::function<void()> completion)
{
    // Queued before any early return, so that each path below either drains the completion or
    // leaves it for the run under way.
    if (completion)
        m_completions.push_back(std::move(completion));
    Q_EMIT pollStarting();

    // This check precedes the in-flight check, so a missing tool is reported at once even while an
    // earlier run is still going. The permission values and the serving flag keep what they last
    // showed.
    if (!QFileInfo::exists(DaemonTool::binaryPath())) {
        // Without its tool no daemon runs: a sure answer, so the panel stops
        // saying it is checking and offers Start.
        publish(m_daemonStatusFresh, true, &DaemonStatusCycle::daemonStatusFreshChanged);
        publish(m_isRunning, false, &DaemonStatusCycle::isRunningChanged);
        publish(m_pid, std::optional<int64_t>(), &DaemonStatusCycle::pidChanged);
        publish(m_isPaired, false, &DaemonStatusCycle::isPairedChanged);
        publish(m_version, QString(), &DaemonStatusCycle::versionChanged);
        Q_EMIT toolMissing();
        drainCompletions();
        return;
    }
    if (m_pollInFlight)
        return;  // the completion runs when the poll under way is applied

    // Must be set before the call: the coroutine starts at once and, should its future already be
    // finished, clears the flag before returning here. Set afterwards, the flag could stay true
    // and block later polls.
    m_pollInFlight = true;
    readStatus();
}

QCoro::Task<> DaemonStatusCycle::readStatus()
{
    QPointer<DaemonStatusCycle> self(this);
    const auto timeLimit = m_statusTimeLimit;
    // The worker gets a plain pointer to the tool and none to this cycle, since the cycle may be
    // destroyed while the tool still runs. The tool waits for its pools before it goes.
    DaemonTool *tool = &m_tool;
    QFuture<std::optional<QString>> reading
        = QtConcurrent::run(&tool->statusPool(), [tool, timeLimit] { return tool->status(timeLimit); });
    const std::optional<QString> text = co_await reading;
    // A cycle gone before the run ended takes no reading.
    if (!self)
        co_return;
    // Cleared before the signal and the completions, so that a listener polling again starts a new
    // run instead of waiting for one that has ended.
    self->m_pollInFlight = false;
    // Stored before the signal, so that a routine poll made from a listener already sees this
    // reading.
    self->remember(text);
    Q_EMIT self->statusRead(text);
    self->drainCompletions();
}

void DaemonStatusCycle::routinePoll()
{
    // The age counts from the real status run, not from the last reuse. With a 60 s limit, a
    // reading is reused at 45 s but not at 60 s, however often it was replayed in between. A poll
    // already in flight also goes to poll(), which then starts no second run.
    if (m_pollInFlight || !m_reading || std::chrono::steady_clock::now() - m_readAt >= m_readingReuse
        || !watchedDaemonRuns() || !QFileInfo::exists(DaemonTool::binaryPath())) {
        poll();
        return;
    }
    Q_EMIT pollStarting();
    Q_EMIT statusRead(*m_reading);
    drainCompletions();
}

// Keeps a reading for reuse only together with an open handle on the process it names. Without a
// usable pid or a handle, m_reading stays empty and routine polls go to the tool.
void DaemonStatusCycle::remember(const std::optional<QString> &text)
{
    // Taken before the reset below, as the pid of the open handle is known only from the old
    // reading.
    const std::optional<int64_t> previous =
        m_reading ? DaemonStatusSnapshot::parse(*m_reading).pid : std::optional<int64_t>();
    m_reading.reset();
    const std::optional<DaemonStatusSnapshot> snapshot =
        text ? std::optional<DaemonStatusSnapshot>(DaemonStatusSnapshot::parse(*text)) : std::nullopt;
    // The parser accepts zero and negative numbers, but only a positive pid can name a process to
    // watch.
    const std::optional<int64_t> pid =
        snapshot && snapshot->isRunning && snapshot->pid && *snapshot->pid > 0 ? snapshot->pid : std::nullopt;
    // A handle is kept while the pid stays the same: 812 followed by 812 reuses it, while 812
    // followed by 950, or by no pid, closes it.
    if (m_daemonProcess >= 0 && (!pid || pid != previous)) {
        ::close(m_daemonProcess);
        m_daemonProcess = -1;
    }
    if (!pid)
        return;
    if (m_daemonProcess < 0)
        m_daemonProcess = int(::syscall(SYS_pidfd_open, pid_t(*pid), 0));
    if (m_daemonProcess < 0)
        return;  // no handle (gone already, or no pidfd here): every routine poll runs the tool
    m_reading = text;
    m_readAt = std::chrono::steady_clock::now();
}

bool DaemonStatusCycle::watchedDaemonRuns() const
{
    if (m_daemonProcess < 0)
        return false;
    // With a zero timeout the call returns at once. A result of 0 means the handle is not
    // readable, so the process still runs; 1 means it ended. An error gives -1 and counts as not
    // running, which leads to a real poll.
    pollfd watched{m_daemonProcess, POLLIN, 0};
    return ::poll(&watched, 1, 0) == 0;
}

void DaemonStatusCycle::drainCompletions()
{
    // A completion that polls again appends to the new, empty list.
    std::vector<std::function<void()>> taken;
    taken.swap(m_completions);
    for (auto &completion : taken)
        completion();
}

QCoro::Task<> DaemonStatusCycle::pollAwaiting()
{
    // Shared with the completion, which may run after a wait that gave up.
    auto signal = std::make_shared<AppliedPoll>();
    auto finished = std::make_shared<bool>(false);
    // A cycle that goes drops its pending completions: the wait ends with it,
    // from the event loop, never inside the destructor.
    connect(this, &QObject::destroyed, signal.get(), &AppliedPoll::done, Qt::QueuedConnection);
    poll([signal, finished] {
        *finished = true;
        Q_EMIT signal->done();
    });
    // With no tool installed, poll() runs the completion before it returns. The signal has then
    // already fired, and waiting for it would last until the time limit.
    if (!*finished) {
        // Bounded: a status run ends within its time limit.
        SignalWait waiting(signal.get(), &AppliedPoll::done, m_statusTimeLimit + 30s);
        // With the default 15 s status limit the wait is bounded at 45 s. Nothing after it touches
        // this object, which may be gone by then.
        co_await std::move(waiting);
    }
}

bool DaemonStatusCycle::apply(const DaemonStatusSnapshot &snapshot)
{
    // The results are joined with |= and not ||, which would skip the remaining fields after the
    // first change. The serving flag is not part of a status reading and stays untouched.
    bool changed = false;
    changed |= publish(m_daemonStatusFresh, true, &DaemonStatusCycle::daemonStatusFreshChanged);
    changed |= publish(m_isRunning, snapshot.isRunning, &DaemonStatusCycle::isRunningChanged);
    changed |= publish(m_pid, snapshot.pid, &DaemonStatusCycle::pidChanged);
    changed |= publish(m_isPaired, snapshot.isPaired, &DaemonStatusCycle::isPairedChanged);
    changed |= publish(m_version, snapshot.version, &DaemonStatusCycle::versionChanged);
    changed |= publish(m_daemonAutomationGranted, snapshot.daemonAutomationGranted,
                       &DaemonStatusCycle::daemonAutomationGrantedChanged);
    changed |= publish(m_daemonAccessibilityGranted, snapshot.daemonAccessibilityGranted,
                       &DaemonStatusCycle::daemonAccessibilityGrantedChanged);
    changed |= publish(m_daemonFullDiskAccessGranted, snapshot.daemonFullDiskAccessGranted,
                       &DaemonStatusCycle::daemonFullDiskAccessGrantedChanged);
    changed |= publish(m_daemonIosConnected, snapshot.daemonIosConnected,
                       &DaemonStatusCycle::daemonIosConnectedChanged);
    return changed;
}

bool DaemonStatusCycle::markUnavailable()
{
    // Pairing, version and the permission values keep their last reading; only freshness, the
    // running state, the pid and the serving flag are reset.
    bool changed = false;
    changed |= publish(m_daemonStatusFresh, false, &DaemonStatusCycle::daemonStatusFreshChanged);
    changed |= publish(m_isRunning, false, &DaemonStatusCycle::isRunningChanged);
    changed |= publish(m_pid, std::optional<int64_t>(), &DaemonStatusCycle::pidChanged);
    changed |= publish(m_isActivelyServing, false, &DaemonStatusCycle::isActivelyServingChanged);
    return changed;
}

bool DaemonStatusCycle::markStale()
{
    return publish(m_daemonStatusFresh, false, &DaemonStatusCycle::daemonStatusFreshChanged);
}

void DaemonStatusCycle::setActivelyServing(bool serving)
{
    publish(m_isActivelyServing, serving, &DaemonStatusCycle::isActivelyServingChanged);
}

#include "DaemonStatusCycle.moc"
