#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

// Waits in a coroutine for the next emission of a Qt signal:
//   const auto answer = co_await SignalWait(sender, &Sender::signal, bound);
// gives the signal's arguments (none: an empty tuple; one: that value; more: a
// tuple), or nothing when the bound passed first or the sender was already
// gone. Without a bound the wait lasts until the signal comes (a sender that
// goes first leaves it waiting, as QCoro's did). The coroutine resumes from
// the event loop of the thread that waits, never inside the sender's emission.
//
// Use it, not QCoro's qCoro(obj, &Obj::signal) or the waits QCoro builds on it
// (a reply's waitForFinished, a device's waitForReadyRead): QCoro 0.8 keeps the
// address of its frame in a queued receiver on the sender, so an emission still
// queued when that wait ended (a second emission, or the signal and the bound
// due in one pass of a busy loop) runs on freed memory. Here the receivers live
// in a context owned by the wait and share their state with it: such an
// emission finds the wait over and does nothing.
template <typename Sender, typename... Args>
class SignalWait {
public:
    using Value = std::conditional_t<sizeof...(Args) == 1, std::decay_t<std::tuple_element_t<0, std::tuple<Args..., void>>>,
                                     std::tuple<std::decay_t<Args>...>>;
    using Result = std::optional<Value>;

    SignalWait(Sender *sender, void (Sender::*signal)(Args...),
               std::chrono::milliseconds bound = std::chrono::milliseconds(-1))
        : m_sender(sender), m_signal(signal), m_bound(bound), m_state(std::make_shared<State>())
    {
    }
    SignalWait(const SignalWait &) = delete;
    SignalWait &operator=(const SignalWait &) = delete;
    SignalWait(SignalWait &&) = default;
    SignalWait &operator=(SignalWait &&) = default;

    ~SignalWait()
    {
        if (m_state)
            m_state->over = true;
        // Its connections and timer go with it; a call already queued for it
        // is dropped, and one delivered first finds the wait over.
        if (m_context)
            m_context.release()->deleteLater();
    }

    bool await_ready() const noexcept { return m_sender.isNull(); }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        m_state->waiting = waiting;
        m_context = std::make_unique<QObject>();
        std::weak_ptr<State> weak = m_state;
        // An emission still queued when its sender went is dropped, as Qt
        // drops calls queued for an object that went.
        QObject::connect(
            m_sender.data(), m_signal, m_context.get(),
            [weak, sender = m_sender](Args... args) {
                if (const auto state = weak.lock(); state && !state->over && sender) {
                    state->value.emplace(args...);
                    finish(*state);
                }
            },
            Qt::QueuedConnection);
        if (m_bound.count() >= 0) {
            auto *timer = new QTimer(m_context.get());
            timer->setSingleShot(true);
            QObject::connect(timer, &QTimer::timeout, m_context.get(), [weak] {
                if (const auto state = weak.lock(); state && !state->over)
                    finish(*state);
            });
            timer->start(m_bound);
        }
    }

    Result await_resume() { return std::move(m_state->value); }

private:
    struct State {
        bool over = false;
        std::coroutine_handle<> waiting;
        Result value;
    };

    // Ends the wait once: later emissions and the bound find it over.
    static void finish(State &state)
    {
        state.over = true;
        std::exchange(state.waiting, nullptr).resume();
    }

    QPointer<Sender> m_sender;
    void (Sender::*m_signal)(Args...);
    std::chrono::milliseconds m_bound;
    std::shared_ptr<State> m_state;
    std::unique_ptr<QObject> m_context;
};

// The sender may be of a class derived from the one that declares the signal.
template <typename Object, typename Declaring, typename... Args>
SignalWait(Object *, void (Declaring::*)(Args...)) -> SignalWait<Declaring, Args...>;
template <typename Object, typename Declaring, typename... Args>
SignalWait(Object *, void (Declaring::*)(Args...), std::chrono::milliseconds) -> SignalWait<Declaring, Args...>;
