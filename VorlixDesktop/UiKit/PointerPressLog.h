#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWindow>

#include <deque>
#include <optional>

// The app's pointer presses as the window system stamped them: where each
// press went down (in its window) and when the user pressed, by the event's
// own timestamp, never by when the app got round to it. A GUI thread that
// is late hands two presses over at once; their timestamps still tell them
// apart. It also follows where the pointer stands, and since when, and
// keeps the last press a guarded control acted on (its "anchor"). One log
// for the application, watching every window's events; main thread.
//
// The window system stamps events in its own clock; what the app does (a row
// moving on screen) happens in the app's monotonic clock. An event reaches
// the app at or after the moment it was made, so of the recent events the one
// handled soonest after its stamp bounds the gap between the clocks: an event
// stamped t happened at the latest at t plus the least (handled-at minus
// stamp) seen. Where stamps are missing or out of order the moment an event
// was handled stands in, which is never earlier than the truth either: every
// moment here is the latest the thing can have happened, so a guard that
// refuses only what these moments prove refuses only presses that really
// came too early.
class PointerPressLog : public QObject {
    Q_OBJECT
public:
    // The app's monotonic clock, in ms.
    static qint64 now();
    // How far back events relate the two clocks, in ms: past a GUI thread
    // late by a second, and soon forgetting a sender whose clock jumped or
    // does not keep pace with the real one.
    static constexpr qint64 recent = 2000;

    struct Press {
        QPointer<QWindow> window;
        QPointF position;     // in the window
        quint64 timestamp = 0;  // the event's, in ms
        quint64 sequence = 0;   // counts presses
        // Counts the places the pointer has stood at: equal for two presses
        // means the pointer stayed put between them.
        quint64 stay = 0;
        // In the app's clock: the latest moment the user can have pressed,
        // and the latest the pointer can have come to the place it pressed.
        qint64 madeBy = 0;
        qint64 arrivedBy = 0;
    };

    // The log, made and installed on first use.
    static PointerPressLog &shared();

    // The pointer press being delivered now (or the last one delivered).
    const std::optional<Press> &lastPress() const { return m_last; }
    // Records that a guarded control acted on `press`, owned by `owner`.
    void anchor(const Press &press, const QObject *owner);
    // Whether `press`, which `owner` would take, lands where another guarded
    // control acted a moment ago: the pointer not having left that place in
    // between, less than `hold` ms after it by the events' times.
    bool landsOnAnotherAnchor(const Press &press, const QObject *owner, quint64 hold) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit PointerPressLog(QObject *parent);
    // Notes when an event stamped `timestamp` was handled.
    void note(quint64 timestamp, qint64 handledAt);
    // The latest moment, in the app's clock, an event stamped `timestamp`
    // and handled at `handledAt` can have been made, judged at `judgedAt`.
    qint64 latestMoment(quint64 timestamp, qint64 handledAt, qint64 judgedAt);

    std::optional<Press> m_last;
    quint64 m_presses = 0;

    // Where the pointer has stood since it came there, within the drag distance.
    struct Stay {
        QPointer<QWindow> window;
        QPointF position;
        quint64 timestamp = 0;
        qint64 handledAt = 0;
        quint64 number = 0;
    };
    std::optional<Stay> m_stay;
    quint64 m_stays = 0;

    // The recent events' (handled-at minus stamp), oldest first, each less
    // than every later one (a later, smaller one makes the earlier ones moot):
    // the first is the least of the recent ones.
    struct Gap {
        qint64 handledAt = 0;
        qint64 gap = 0;
    };
    std::deque<Gap> m_gaps;

    struct Anchor {
        Press press;
        QPointer<const QObject> owner;
    };
    std::optional<Anchor> m_anchor;
};
