#pragma once

#include "ActivityFile.h"

#include <QDate>
#include <QSet>
#include <QString>

#include <map>
#include <vector>

// The counting rules of the recorded activity, per local day, over the events
// the daemon sees (times in milliseconds since the epoch). Not thread-safe:
// ActivityRecorder guards it. `recording` false keeps following what runs
// (open sessions, the panes seen, the relay link) without counting it, so
// nothing of the time recording was off is counted once it is back on.
//
// - A session is one live "watch" stream, from its open to its close. Its time
//   goes to `totalActiveMs` of the days it ran on (split at midnight), and it
//   counts once in `sessions` of each of those days; streams that overlap
//   each count on their own.
// - `panesOpened`: the panes this run of the daemon first saw that day;
//   `peakConcurrentPanes`: the most panes (of any program) seen at once.
// - `activeMsByKind`: for each agent kind (the pane record's `agentKind`,
//   shells and unknown programs left out), the time at least one pane of that
//   kind was seen on two pane lists in a row, a gap between the lists counting
//   for at most `maxObservationGapMs` (the lists come once a second while
//   anyone watches).
// - `pairingConnected` / `pairingDisconnected`: the relay link seen to come
//   up / go down (it starts down when the daemon starts).
class ActivityTally {
public:
    struct Pane {
        QString paneId;
        QString agentKind;
    };

    static constexpr qint64 maxObservationGapMs = 10000;

    // One more of the counter on the day of `nowMs`.
    void count(qint64 ActivityFile::DayCounts::*counter, qint64 nowMs);
    void featureUsed(const QString &feature, qint64 nowMs);

    void sessionOpened(quint64 session, qint64 nowMs, bool recording);
    void sessionClosed(quint64 session, qint64 nowMs, bool recording);
    // Counts the time of the open sessions up to `nowMs`.
    void accrueSessions(qint64 nowMs, bool recording);

    // One pane list the daemon made.
    void panesSeen(const std::vector<Pane> &panes, qint64 nowMs, bool recording);
    void relayLinkSeen(bool connected, qint64 nowMs, bool recording);

    bool hasCounts() const { return !m_counted.empty(); }
    // What was counted since the last take.
    ActivityFile::Days take();
    // Gives back counts that could not be written.
    void giveBack(const ActivityFile::Days &days);

private:
    struct Session {
        qint64 accruedToMs = 0;
        QDate countedOn;  // the last day this session counted in `sessions`
    };
    ActivityFile::DayCounts &day(const QDate &date) { return m_counted[date]; }
    void accrue(Session &session, qint64 nowMs, bool recording);

    ActivityFile::Days m_counted;
    std::map<quint64, Session> m_sessions;
    QDate m_seenOn;
    QSet<QString> m_seenPanes;  // the panes first seen on m_seenOn
    qint64 m_peak = 0;          // the most panes at once on m_seenOn, while recording
    qint64 m_lastListMs = -1;
    QSet<QString> m_lastKinds;  // the agent kinds on the last pane list
    bool m_linkConnected = false;
};
