/*
 * Holds page calls in order and sends them in batches as the page keeps up. file() adds or joins
 * an entry and schedules flush(), which drops stale entries, checks the limits and hands a batch
 * to the channel. The channel's answer frees a place in m_inFlight, updates the page's backlog and
 * schedules the next flush. A repeating watchdog frees the places of batches that got no answer,
 * so a silent page cannot hold up the queue forever. m_heldBytes has to follow every change to
 * m_entries, since the overflow check relies on it.
 */
#include "PageScriptQueue.h"

#include "PageChannel.h"
#include "RealTerminalLog.h"

#include <QThread>
#include <QVariantMap>

PageScriptQueue::PageScriptQueue(PageChannel *channel, QObject *parent) : QObject(parent)
{
    // The channel may be null here; calls then wait until setChannel() gets a real one, which
    // schedules a flush.
    setChannel(channel);
    m_backlogPoll.setSingleShot(true);
    connect(&m_backlogPoll, &QTimer::timeout, this, [this]() {
        // Asks the page how far behind it is, with an empty batch.
        if (!m_stopped && m_inFlight.isEmpty())
            send({});
    });
    connect(&m_watchdog, &QTimer::timeout, this, &PageScriptQueue::onWatchdog);
}

PageScriptQueue::~PageScriptQueue() = default;

void PageScriptQueue::setChannel(PageChannel *channel)
{
    if (channel == m_channel)
        return;
    if (m_channel)
        m_channel->disconnect(this);
    m_channel = channel;
    // Tickets belong to the channel that issued them. Kept, they would take up places until they
    // expired and could be confused with the new channel's tickets.
    m_inFlight.clear();
    if (m_channel) {
        connect(m_channel, &PageChannel::answered, this, &PageScriptQueue::onAnswered);
        connect(m_channel, &PageChannel::lost, this, &PageScriptQueue::onLost);
        scheduleFlush();
    }
}

void PageScriptQueue::file(const TerminalPageCall &call, std::optional<qint64> generation)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, call, generation]() { file(call, generation); }, Qt::QueuedConnection);
        return;
    }
    if (m_stopped || (generation && *generation != m_generation))
        return;
    // Only the last entry is tried, which keeps the order of calls, and only within the same
    // generation, so that a joined entry is stale or current as a whole.
    if (!m_entries.empty() && m_entries.back().generation == generation && m_entries.back().call.canJoin(call))
        m_entries.back().call.join(call);
    else
        m_entries.push_back({call, generation});
    m_heldBytes += call.bytes().size();
    // The new call is already counted and is given up with the rest. Exactly the limit is still
    // allowed.
    if (m_heldBytes > m_limits.heldBytes) {
        qCWarning(lcRealTerminal) << "page fell behind by" << m_heldBytes << "bytes; asking for a fresh attach";
        m_entries.clear();
        m_heldBytes = 0;
        Q_EMIT overflowed();
        return;
    }
    scheduleFlush();
    if (!m_watchdog.isActive())
        m_watchdog.start(m_limits.watchdog);
}

void PageScriptQueue::setForeground(bool foreground)
{
    const bool wasForeground = std::exchange(m_foreground, foreground);
    if (foreground && !wasForeground)
        scheduleFlush();
}

void PageScriptQueue::stop()
{
    m_stopped = true;
    m_entries.clear();
    m_heldBytes = 0;
    m_inFlight.clear();
    m_backlogPoll.stop();
    m_watchdog.stop();
}

void PageScriptQueue::scheduleFlush()
{
    // One queued flush serves every call filed before it runs. Nothing is queued in the
    // background; setForeground() schedules the flush on return.
    if (m_stopped || !m_foreground || m_flushScheduled)
        return;
    m_flushScheduled = true;
    QMetaObject::invokeMethod(this, &PageScriptQueue::flush, Qt::QueuedConnection);
}

bool PageScriptQueue::isStale(const Entry &entry) const
{
    return entry.generation && *entry.generation != m_generation;
}

void PageScriptQueue::dropFront()
{
    // The size has to be read before the entry is gone.
    m_heldBytes -= m_entries.front().call.bytes().size();
    m_entries.pop_front();
}

void PageScriptQueue::flush()
{
    // Cleared before the early returns, or no later flush could be scheduled.
    m_flushScheduled = false;
    if (m_stopped || !m_foreground || !m_channel)
        return;
    while (!m_entries.empty() && isStale(m_entries.front()))
        dropFront();
    if (m_entries.empty() || m_inFlight.size() >= m_limits.batchesInFlight)
        return;
    // The page is too far behind. With no batch in flight no answer would bring a newer backlog,
    // so the poll sends an empty batch; its answer schedules the next flush, which checks again.
    if (m_pageBacklog > m_limits.pageBacklog) {
        if (!m_backlogPoll.isActive() && m_inFlight.isEmpty())
            m_backlogPoll.start(m_limits.backlogPoll);
        return;
    }

    // Each call counts its bytes and a little for its name and arguments.
    constexpr qsizetype callOverhead = 64;
    QList<TerminalPageCall> batch;
    qsizetype size = 0;
    while (!m_entries.empty() && size < m_limits.batchSize) {
        Entry &entry = m_entries.front();
        if (isStale(entry)) {
            dropFront();
            continue;
        }
        // With the default batch size of 1048576, an empty batch leaves room for 1048512 bytes. A
        // call of 3000000 bytes is cut there and its rest stays at the front, ahead of later
        // calls.
        const qsizetype room = m_limits.batchSize - size - callOverhead;
        if (entry.call.bytes().size() > room) {
            // Cut long output; a small remainder of room is left for the next batch.
            if (room < 4096 && !batch.isEmpty())
                break;
            // At least 4096 bytes are taken, so the queue moves on even when the batch size is set
            // very small.
            TerminalPageCall part = entry.call.takeFront(std::max<qsizetype>(room, 4096));
            m_heldBytes -= part.bytes().size();
            size += part.bytes().size() + callOverhead;
            batch << std::move(part);
            if (entry.call.bytes().isEmpty())
                m_entries.pop_front();
            continue;
        }
        size += entry.call.bytes().size() + callOverhead;
        // Copied before dropFront(), which destroys the entry that `entry` refers to.
        batch << entry.call;
        dropFront();
    }
    if (!batch.isEmpty())
        send(batch);
    // Fills the next free place in a new turn of the event loop; with none free, that flush
    // returns and an answer or the watchdog starts the next.
    if (!m_entries.empty())
        scheduleFlush();
}

void PageScriptQueue::send(const QList<TerminalPageCall> &calls)
{
    if (!m_channel)
        return;
    const quint64 ticket = m_channel->send(calls);
    m_inFlight.insert(ticket, QDeadlineTimer(m_limits.answerTimeout));
}

void PageScriptQueue::onAnswered(quint64 ticket, const QVariantMap &report)
{
    // Unknown tickets are ignored: those that expired, were cleared by a change of channel, or
    // were not sent by this queue.
    if (!m_inFlight.remove(ticket) || m_stopped)
        return;
    m_pageBacklog = report.value(QStringLiteral("backlog")).toLongLong();
    const int failed = report.value(QStringLiteral("failed")).toInt();
    if (failed > 0) {
        qCWarning(lcRealTerminal).noquote() << "page calls failed:" << failed
                                            << report.value(QStringLiteral("error")).toString().left(200);
    }
    if (!m_entries.empty())
        scheduleFlush();
    else if (m_pageBacklog > m_limits.pageBacklog && !m_backlogPoll.isActive() && m_inFlight.isEmpty())
        m_backlogPoll.start(m_limits.backlogPoll);
}

void PageScriptQueue::onLost(const QList<quint64> &tickets)
{
    qsizetype ours = 0;
    for (quint64 ticket : tickets)
        ours += m_inFlight.remove(ticket) ? 1 : 0;
    if (ours == 0 || m_stopped)
        return;
    // The screen is missing whatever those batches held; what waits would only follow a gap.
    qCWarning(lcRealTerminal) << "page calls lost on their way in" << ours << "batches; asking for a fresh attach";
    m_entries.clear();
    m_heldBytes = 0;
    m_pageBacklog = 0;
    m_backlogPoll.stop();
    Q_EMIT undelivered();
}

void PageScriptQueue::onWatchdog()
{
    if (m_stopped)
        return;
    // An expired batch is only forgotten, not sent again: the page may have run it, and a second
    // run would repeat its output.
    for (auto it = m_inFlight.begin(); it != m_inFlight.end();) {
        if (it->hasExpired()) {
            qCWarning(lcRealTerminal) << "page did not answer a batch in time; sending on";
            it = m_inFlight.erase(it);
        } else {
            ++it;
        }
    }
    flush();
}
