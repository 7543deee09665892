#pragma once

#include "ActivityTally.h"

#include <QMutex>
#include <QObject>
#include <QSemaphore>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <nlohmann/json_fwd.hpp>

#include <vector>

// Records the activity the running daemon sees into the recorded activity file
// (ActivityFile), which `vorlix activity summary` reads: its own starts
// (`daemonRestarts`), the clients' watch streams (sessions and their time),
// the pane lists it makes (panes opened, the peak, time per agent kind), agent
// teams created (`crewSpawns`), the relay link coming up and going down, and
// the uses of the user-facing commands (`featureCounts`, by command name);
// ActivityTally holds the rules. It counts only while the user's switch
// "recordActivity" is on (read at most once a second), and turning it off
// keeps what was recorded. What was counted is written off the event loop at
// the start, then at most every `writeIntervalMs` while something changed, and
// at the clean stop; a write that fails is tried again with the next one. The
// pairing commands of the tool record their own count (PairingCommands).
// The event methods are thread-safe and take a short lock only.
class ActivityRecorder : public QObject {
    Q_OBJECT
public:
    static constexpr int writeIntervalMs = 30000;

    explicit ActivityRecorder(QObject *parent = nullptr);

    // Counts this start of the daemon and begins recording (main thread).
    void start();
    // Counts the open sessions up to now and writes, waiting for it: the clean
    // stop, once no pool work runs. Nothing is recorded after it.
    void finish();

    quint64 sessionOpened();
    void sessionClosed(quint64 session);
    void panesSeen(const std::vector<ActivityTally::Pane> &panes);
    // A request of `command`; counted when it is one of the user-facing ones.
    void commandUsed(const QString &command, const nlohmann::json &args);
    void crewCreated();
    void relayLinkSeen(bool connected);

private:
    // Whether to count now; m_mutex held.
    bool recordingNow(qint64 nowMs);
    void writeSoon();
    // Writes `counted` and reports the outcome (any thread).
    void write(const ActivityFile::Days &counted);

    QMutex m_mutex;
    ActivityTally m_tally;
    bool m_running = false;
    quint64 m_nextSession = 1;
    qint64 m_switchReadMs = -1;
    bool m_switchOn = true;
    QString m_lastProblem;  // logged once until it changes

    QTimer m_timer;
    QSemaphore m_writer{1};  // one write at a time
    // Writes run on a thread of their own, so the daemon's stop, which drops
    // the shared pool's queued work, cannot drop them. Declared last: it waits
    // for its write before the members that write uses go.
    QThreadPool m_writerThread;
};
