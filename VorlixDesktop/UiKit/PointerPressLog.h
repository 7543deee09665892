#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWindow>

#include <optional>

// The app's pointer presses as the window system stamped them: where each
// press went down (in its window) and when the user pressed, by the event's
// own timestamp, never by when the app got round to it. A GUI thread that
// is late hands two presses over at once; their timestamps still tell them
// apart. It also keeps the last press a guarded control acted on (its
// "anchor") and whether the pointer has left that place since. One log for
// the application, watching every window's events; main thread.
class PointerPressLog : public QObject {
    Q_OBJECT
public:
    struct Press {
        QPointer<QWindow> window;
        QPointF position;     // in the window
        quint64 timestamp = 0;  // the event's, in ms
        quint64 sequence = 0;   // counts presses
    };

    // The log, made and installed on first use.
    static PointerPressLog &shared();

    // The pointer press being delivered now (or the last one delivered).
    const std::optional<Press> &lastPress() const { return m_last; }
    // Records that a guarded control acted on `press`, owned by `owner`.
    void anchor(const Press &press, const QObject *owner);
    // Whether `press`, which `owner` would take, lands where another guarded
    // control acted a moment ago: in the same window within the drag
    // distance of it, less than `hold` ms after it by the events' times, the
    // pointer not having left that place in between.
    bool landsOnAnotherAnchor(const Press &press, const QObject *owner, quint64 hold) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit PointerPressLog(QObject *parent);
    bool samePlace(const Press &a, QWindow *window, const QPointF &position) const;

    std::optional<Press> m_last;
    quint64 m_presses = 0;
    struct Anchor {
        Press press;
        QPointer<const QObject> owner;
        bool left = false;
    };
    std::optional<Anchor> m_anchor;
};
