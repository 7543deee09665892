#pragma once

#include "ResumeOnce.h"

#include <WireCore/ThreadHandOff.h>

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

// Suspends a coroutine until its ResumeOnce guard completes. A completion on
// the thread of `context` resumes the coroutine there and then; one from
// another thread is handed to that thread's event loop. A completion that
// happens while the coroutine is still suspending (a cancellation that came
// first) does not suspend it at all.
template <typename Outcome>
class OutcomeAwaiter {
public:
    OutcomeAwaiter(std::shared_ptr<ResumeOnce<Outcome>> guard, QObject *context, std::function<void()> afterArm = {})
        : m_guard(std::move(guard)), m_context(context), m_afterArm(std::move(afterArm))
    {
    }

    bool await_ready() const noexcept { return false; }

    bool await_suspend(std::coroutine_handle<> handle)
    {
        auto state = m_state;
        QPointer<QObject> context(m_context);
        m_guard->arm([state, handle, context](Outcome outcome) {
            state->outcome = std::move(outcome);
            int expected = Suspending;
            if (state->phase.compare_exchange_strong(expected, CompletedEarly))
                return;  // await_suspend will not suspend
            if (context && QThread::currentThread() == context->thread())
                handle.resume();
            else
                ThreadHandOff::post(context.data(), [handle] { handle.resume(); });
        });
        if (m_afterArm)
            m_afterArm();
        int expected = Suspending;
        return state->phase.compare_exchange_strong(expected, Suspended);
    }

    Outcome await_resume() { return std::move(*m_state->outcome); }

private:
    enum Phase { Suspending, Suspended, CompletedEarly };
    struct State {
        std::atomic<int> phase{Suspending};
        std::optional<Outcome> outcome;
    };
    std::shared_ptr<ResumeOnce<Outcome>> m_guard;
    QObject *m_context;
    std::function<void()> m_afterArm;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
