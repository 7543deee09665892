#pragma once

#include "MacTerminalTraceRecorder.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <memory>
#include <optional>

// Keeps raw keys typed during an input-method composition behind the text
// that composition commits. While a composition is open, raw key bytes are
// held in typing order; the commit's own bytes go out directly, then the
// held keys follow (`resolve`). A composition that ends without a commit
// releases its keys after a short grace; one whose end never arrives, after
// a bound.
//
// Held keys are never dropped by a second composition start: they stay held,
// in order, and leave with the next release. Each start also retires the
// grace and bound timers armed before it, so a stale timer can never release
// keys while a newer composition is still open. Only a teardown or a new
// attach drops what is held. Single-threaded (the GUI thread).
class CompositionOrderingFence {
public:
    using Token = std::optional<MacTerminalTraceRecorder::InputToken>;
    using Send = std::function<void(const QByteArray &bytes)>;
    using WillSend = std::function<void(const QByteArray &bytes, const Token &token)>;
    // Runs the action once after the delay; the returned function cancels it.
    using ScheduleAfter = std::function<std::function<void()>(int delayMs, std::function<void()> action)>;

    static constexpr int boundMs = 2000;
    static constexpr int graceMs = 50;

    struct Entry {
        QByteArray data;
        Token trace;
    };

    // An empty `scheduleAfter` uses single-shot timers of the calling thread.
    CompositionOrderingFence(Send send, WillSend willSend, ScheduleAfter scheduleAfter = {});
    ~CompositionOrderingFence();
    CompositionOrderingFence(const CompositionOrderingFence &) = delete;
    CompositionOrderingFence &operator=(const CompositionOrderingFence &) = delete;

    // A composition started.
    void begin();
    // Sends at once when no composition is open; else holds.
    void hold(const QByteArray &bytes, const Token &trace);
    // The page reported the composition's end; the grace timer starts.
    void compositionEndObserved();
    // Opens the fence and sends everything held, in order.
    void resolve();
    // Opens the fence and drops everything held.
    void discardOnTeardown();
    // Sends bytes now, past the fence (a commit's own text).
    void sendNow(const QByteArray &bytes, const Token &trace);

    bool isInFlight() const { return m_inFlight; }
    qsizetype heldCount() const { return m_held.size(); }

private:
    void arm(std::function<void()> &cancel, int delayMs);
    void cancelTimers();

    Send m_send;
    WillSend m_willSend;
    ScheduleAfter m_scheduleAfter;
    bool m_inFlight = false;
    QList<Entry> m_held;
    std::function<void()> m_cancelBound;
    std::function<void()> m_cancelGrace;
    // Advanced by every begin, resolve and discard: a timer armed before acts no more.
    quint64 m_epoch = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
