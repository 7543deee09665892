/*
 * Turns timed events into per-day counts in m_counted, which take hands out and empties and
 * giveBack refills. The open sessions, the panes seen, the last pane list and the link state are
 * kept apart from the counts, so a take does not lose track of what runs. Durations are counted as
 * spans, from a session's mark or from the previous pane list up to the given time, and are split
 * at local midnight. Asking for a day creates its record, so a day is touched only when there is
 * something to count.
 */
#include "ActivityTally.h"

#include <QDateTime>

#include <algorithm>

namespace {

QDate dayOf(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).date();
}

// Calls `add(date, ms)` for each local day the span [fromMs, toMs) covers.
template <typename Add>
void splitByDay(qint64 fromMs, qint64 toMs, Add add)
{
    while (fromMs < toMs) {
        const QDate date = dayOf(fromMs);
        const qint64 midnight = QDateTime(date.addDays(1), QTime(0, 0)).toMSecsSinceEpoch();
        // A span from 23:59:50 to 00:00:20 gives 10000 ms to the first day and 20000 ms to the
        // next. The `fromMs + 1` makes each round advance even if the computed midnight is not
        // later than `fromMs`.
        const qint64 endMs = std::min(toMs, std::max(midnight, fromMs + 1));
        add(date, endMs - fromMs);
        fromMs = endMs;
    }
}

bool isAgentKind(const QString &kind)
{
    return !kind.isEmpty() && kind != QLatin1String("shell") && kind != QLatin1String("unknown");
}

} // namespace

void ActivityTally::count(qint64 ActivityFile::DayCounts::*counter, qint64 nowMs)
{
    ++(day(dayOf(nowMs)).*counter);
}

void ActivityTally::featureUsed(const QString &feature, qint64 nowMs)
{
    ++day(dayOf(nowMs)).featureCounts[feature];
}

void ActivityTally::sessionOpened(quint64 session, qint64 nowMs, bool recording)
{
    Session &opened = m_sessions[session];
    opened.accruedToMs = nowMs;
    if (recording) {
        opened.countedOn = dayOf(nowMs);
        ++day(opened.countedOn).sessions;
    }
}

void ActivityTally::sessionClosed(quint64 session, qint64 nowMs, bool recording)
{
    const auto it = m_sessions.find(session);
    if (it == m_sessions.end())
        return;
    accrue(it->second, nowMs, recording);
    m_sessions.erase(it);
}

void ActivityTally::accrueSessions(qint64 nowMs, bool recording)
{
    for (auto &[id, session] : m_sessions)
        accrue(session, nowMs, recording);
}

void ActivityTally::accrue(Session &session, qint64 nowMs, bool recording)
{
    if (recording) {
        splitByDay(session.accruedToMs, nowMs, [&](const QDate &date, qint64 ms) {
            ActivityFile::DayCounts &counts = day(date);
            // A session opened while recording was off has a null date here, so it is first
            // counted with its first recorded span.
            if (session.countedOn != date) {
                session.countedOn = date;
                ++counts.sessions;
            }
            counts.totalActiveMs += ms;
        });
    }
    // The mark also moves while recording is off, which leaves that time out. It never moves back:
    // with the mark at 10000, a call at 8000 adds nothing and one at 12000 adds 2000.
    session.accruedToMs = std::max(session.accruedToMs, nowMs);
}

void ActivityTally::panesSeen(const std::vector<Pane> &panes, qint64 nowMs, bool recording)
{
    if (nowMs < m_lastListMs)
        return;  // an older list that arrived late
    const QDate today = dayOf(nowMs);
    if (today != m_seenOn) {
        m_seenOn = today;
        m_seenPanes.clear();
        m_peak = 0;
    }
    QSet<QString> kinds;
    qint64 opened = 0;
    for (const Pane &pane : panes) {
        if (!m_seenPanes.contains(pane.paneId)) {
            // Remembered even while recording is off, so a pane first seen then is not counted as
            // opened later that day.
            m_seenPanes.insert(pane.paneId);
            ++opened;
        }
        if (isAgentKind(pane.agentKind))
            kinds.insert(pane.agentKind);
    }
    if (recording) {
        if (opened > 0)
            day(today).panesOpened += opened;
        // Only a new peak is news: the peak written before stays on disk.
        if (qint64(panes.size()) > m_peak) {
            m_peak = qint64(panes.size());
            ActivityFile::DayCounts &counts = day(today);
            counts.peakConcurrentPanes = std::max(counts.peakConcurrentPanes, m_peak);
        }
        if (m_lastListMs >= 0) {
            // Lists at 1000 and 31000 are 30 s apart, so only the last 10000 ms, from 21000, count
            // for a kind on both.
            const qint64 fromMs = std::max(m_lastListMs, nowMs - maxObservationGapMs);
            for (const QString &kind : std::as_const(kinds)) {
                if (!m_lastKinds.contains(kind))
                    continue;
                splitByDay(fromMs, nowMs, [&](const QDate &date, qint64 ms) { day(date).activeMsByKind[kind] += ms; });
            }
        }
    }
    m_lastListMs = nowMs;
    m_lastKinds = kinds;
}

void ActivityTally::relayLinkSeen(bool connected, qint64 nowMs, bool recording)
{
    if (connected == m_linkConnected)
        return;
    // Followed while recording is off too, so a link that came up then is not counted when it is
    // next reported as up.
    m_linkConnected = connected;
    if (recording)
        count(connected ? &ActivityFile::DayCounts::pairingConnected : &ActivityFile::DayCounts::pairingDisconnected, nowMs);
}

ActivityFile::Days ActivityTally::take()
{
    return std::exchange(m_counted, {});
}

void ActivityTally::giveBack(const ActivityFile::Days &days)
{
    for (const auto &[date, counts] : days)
        day(date).add(counts);
}
