/*
 * Stamps the events it is told of with the current time, passes them to the tally under m_mutex,
 * and moves the tallied counts to disk in turns. A turn needs the single m_writer permit:
 * writeSoon takes it without waiting, empties the tally and hands the counts to the writer thread,
 * which gives the permit back after the write. The mutex is not held during file access, so events
 * go on being counted, and counts that could not be written return to the tally. Events before
 * start are not counted, and finish makes the last write on the calling thread.
 */
#include "ActivityRecorder.h"

#include "ActivityCommands.h"
#include "DaemonLog.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QSet>

namespace {

constexpr qint64 kSwitchReadMs = 1000;
constexpr int kFinishWaitMs = 10000;

qint64 currentMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// The commands that are a use of a feature; polling, streaming plumbing and
// lookups are not.
bool isFeature(const QString &command, const nlohmann::json &args)
{
    static const QSet<QString> features{
        QStringLiteral("send"),          QStringLiteral("send-key"),        QStringLiteral("answer"),
        QStringLiteral("send-image"),    QStringLiteral("resize-window"),   QStringLiteral("spawn-shell"),
        QStringLiteral("spawn-plain-terminal"), QStringLiteral("kill"),     QStringLiteral("terminal-attach"),
        QStringLiteral("claude-history"), QStringLiteral("crew"),           QStringLiteral("agent-group"),
        QStringLiteral("agent-group-rename"), QStringLiteral("tmux-source-set")};
    if (!features.contains(command))
        return false;
    // Reading the agent teams' model catalogue is no use of them.
    const auto action = args.find("action");
    // A `crew` request without an action counts. When `args` is not an object, find gives end(),
    // so the dereference is not reached.
    return command != QLatin1String("crew") || action == args.end() || *action != "models";
}

} // namespace

ActivityRecorder::ActivityRecorder(QObject *parent) : QObject(parent)
{
    m_writerThread.setMaxThreadCount(1);
    m_timer.setInterval(writeIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &ActivityRecorder::writeSoon);
}

void ActivityRecorder::start()
{
    {
        QMutexLocker lock(&m_mutex);
        m_running = true;
        const qint64 now = currentMs();
        if (recordingNow(now))
            m_tally.count(&ActivityFile::DayCounts::daemonRestarts, now);
    }
    m_timer.start();
    writeSoon();
}

void ActivityRecorder::finish()
{
    m_timer.stop();
    // A write under way may still give its counts back, so the last take has to come after it. The
    // wait here ends after 10 s.
    if (!m_writer.tryAcquire(1, kFinishWaitMs)) {
        DaemonLog::line(QStringLiteral("the activity of the last moments was not recorded: a write still runs"));
        return;
    }
    ActivityFile::Days counted;
    {
        QMutexLocker lock(&m_mutex);
        if (m_running) {
            const qint64 now = currentMs();
            m_tally.accrueSessions(now, recordingNow(now));
            counted = m_tally.take();
            // Cleared under the same lock as the take, so no event can be counted after the last
            // counts have left the tally. A second call finds it false and writes nothing.
            m_running = false;
        }
    }
    if (!counted.empty())
        write(counted);
    m_writer.release();
}

quint64 ActivityRecorder::sessionOpened()
{
    QMutexLocker lock(&m_mutex);
    // A number is handed out even while not running, so the caller has one to close with; the
    // tally ignores a close for a session it does not hold.
    const quint64 session = m_nextSession++;
    if (m_running) {
        const qint64 now = currentMs();
        m_tally.sessionOpened(session, now, recordingNow(now));
    }
    return session;
}

void ActivityRecorder::sessionClosed(quint64 session)
{
    QMutexLocker lock(&m_mutex);
    if (!m_running)
        return;
    const qint64 now = currentMs();
    m_tally.sessionClosed(session, now, recordingNow(now));
}

void ActivityRecorder::panesSeen(const std::vector<ActivityTally::Pane> &panes)
{
    QMutexLocker lock(&m_mutex);
    if (!m_running)
        return;
    const qint64 now = currentMs();
    m_tally.panesSeen(panes, now, recordingNow(now));
}

void ActivityRecorder::commandUsed(const QString &command, const nlohmann::json &args)
{
    if (!isFeature(command, args))
        return;
    QMutexLocker lock(&m_mutex);
    const qint64 now = currentMs();
    if (m_running && recordingNow(now))
        m_tally.featureUsed(command, now);
}

void ActivityRecorder::crewCreated()
{
    QMutexLocker lock(&m_mutex);
    const qint64 now = currentMs();
    if (m_running && recordingNow(now))
        m_tally.count(&ActivityFile::DayCounts::crewSpawns, now);
}

void ActivityRecorder::relayLinkSeen(bool connected)
{
    QMutexLocker lock(&m_mutex);
    if (!m_running)
        return;
    const qint64 now = currentMs();
    m_tally.relayLinkSeen(connected, now, recordingNow(now));
}

// May itself accrue the open sessions up to `nowMs`. A caller that then accrues to the same time
// adds an empty span, so nothing counts twice.
bool ActivityRecorder::recordingNow(qint64 nowMs)
{
    // A switch read at 5000 serves calls up to 5999, and the call at 6000 reads it again. A clock
    // set back also forces a new read, or the old value would hold until the clock caught up.
    if (m_switchReadMs >= 0 && nowMs >= m_switchReadMs && nowMs - m_switchReadMs < kSwitchReadMs)
        return m_switchOn;
    m_switchReadMs = nowMs;
    const bool on = ActivityCommands::recordingEnabledNow();
    if (on != m_switchOn) {
        // The open sessions' time so far counts as the switch was.
        m_tally.accrueSessions(nowMs, m_switchOn);
        m_switchOn = on;
    }
    return m_switchOn;
}

void ActivityRecorder::writeSoon()
{
    // While a write runs, what was counted meanwhile waits for the next turn.
    if (!m_writer.tryAcquire())
        return;
    ActivityFile::Days counted;
    {
        QMutexLocker lock(&m_mutex);
        const qint64 now = currentMs();
        m_tally.accrueSessions(now, recordingNow(now));
        counted = m_tally.take();
    }
    if (counted.empty()) {
        // No write follows that would release the permit; if it were kept, every later turn would
        // be skipped.
        m_writer.release();
        return;
    }
    // `counted` is captured by value because the write outlives this call. The permit goes back
    // only after write has returned any failed counts, so the next take includes them.
    m_writerThread.start([this, counted] {
        write(counted);
        m_writer.release();
    });
}

void ActivityRecorder::write(const ActivityFile::Days &counted)
{
    const ActivityFile::Outcome outcome = ActivityFile::record(counted, QDate::currentDate());
    if (!outcome.setAsideAs.isEmpty())
        DaemonLog::line(QStringLiteral("the recorded activity did not read (%1); it is kept as %2 and recording starts afresh")
                            .arg(outcome.unreadable, outcome.setAsideAs));
    QMutexLocker lock(&m_mutex);
    if (outcome.ok) {
        // Forgotten after a good write, so the same error is logged again if it comes back.
        m_lastProblem.clear();
        return;
    }
    // Merges with what was counted during the write: 3 crew spawns that failed and 2 new ones go
    // out as 5 next time.
    m_tally.giveBack(counted);
    if (outcome.error != m_lastProblem) {
        m_lastProblem = outcome.error;
        DaemonLog::line(QStringLiteral("the activity could not be recorded: %1").arg(outcome.error));
    }
}
