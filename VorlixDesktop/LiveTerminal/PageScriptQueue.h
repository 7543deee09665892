#pragma once

#include "TerminalPageCall.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <deque>
#include <optional>

class PageChannel;

// The ordered queue of calls from a terminal view to its page (one per view,
// main thread). A call is filed with the attach generation it belongs to, or
// none; a call of a superseded attach is dropped when filed and when flushed.
// Everything filed in one turn of the event loop reaches the page as one
// batch through the queue's channel (none: calls wait), and the page runs it
// call by call: a call that throws does not stop the others, and a batch
// cannot fail to parse because every value in it is written by
// PageScriptLiteral.
//
// Nothing is dropped for lack of room. Neighbouring writes are joined, so a
// busy pane's output costs one entry; while the app is in the background or
// the page is behind (batches unanswered, or more unparsed bytes than
// `pageBacklog`), calls wait here. Only when more than `heldBytes` wait are
// they given up, and `overflowed` asks for a fresh attach, which redraws the
// whole screen. Batches the channel reports lost on their way (the page's
// stream closed under them) are handled alike: what waits is given up and
// `undelivered` asks for a fresh attach.
class PageScriptQueue : public QObject {
    Q_OBJECT
public:
    struct Limits {
        qsizetype batchSize = 1024 * 1024;  // bytes of terminal output (and a little per call) per batch
        int batchesInFlight = 2;
        qint64 pageBacklog = 16 * 1024 * 1024;
        qint64 heldBytes = 64 * 1024 * 1024;
        std::chrono::milliseconds backlogPoll{50};
        std::chrono::milliseconds answerTimeout{10000};
        std::chrono::milliseconds watchdog{1000};
    };

    explicit PageScriptQueue(PageChannel *channel = nullptr, QObject *parent = nullptr);
    ~PageScriptQueue() override;

    // Where batches go from now on; batches sent elsewhere count as answered.
    void setChannel(PageChannel *channel);
    PageChannel *channel() const { return m_channel; }

    void setLimits(const Limits &limits) { m_limits = limits; }
    const Limits &limits() const { return m_limits; }

    // The current attach generation; calls tagged with another one are dropped.
    void setGeneration(qint64 generation) { m_generation = generation; }
    qint64 generation() const { return m_generation; }

    // Files one call. From another thread the call is handed to this one, in order.
    void file(const TerminalPageCall &call, std::optional<qint64> generation = std::nullopt);

    // While in the background nothing is sent; the return sends what is current.
    void setForeground(bool foreground);
    bool isForeground() const { return m_foreground; }

    // Final: nothing more is filed or sent, and what waits is dropped (teardown,
    // or a page that is gone).
    void stop();
    bool isStopped() const { return m_stopped; }

    qsizetype pendingCount() const { return qsizetype(m_entries.size()); }
    qint64 heldBytes() const { return m_heldBytes; }
    qint64 pageBacklog() const { return m_pageBacklog; }
    int batchesInFlight() const { return int(m_inFlight.size()); }

Q_SIGNALS:
    // More than `heldBytes` were waiting and have been given up.
    void overflowed();
    // Batches sent may not have reached the page; what was waiting has been given up.
    void undelivered();

private:
    struct Entry {
        TerminalPageCall call;
        std::optional<qint64> generation;
    };

    void scheduleFlush();
    void flush();
    void send(const QList<TerminalPageCall> &calls);
    void onAnswered(quint64 ticket, const QVariantMap &report);
    void onLost(const QList<quint64> &tickets);
    void onWatchdog();
    void dropFront();
    bool isStale(const Entry &entry) const;

    QPointer<PageChannel> m_channel;
    Limits m_limits;
    std::deque<Entry> m_entries;
    qint64 m_heldBytes = 0;
    qint64 m_generation = 0;
    bool m_foreground = true;
    bool m_stopped = false;
    bool m_flushScheduled = false;
    qint64 m_pageBacklog = 0;
    QHash<quint64, QDeadlineTimer> m_inFlight;
    QTimer m_backlogPoll;
    QTimer m_watchdog;
};
