#pragma once

#include "ResumeOnce.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

// Suspends a coroutine until its ResumeOnce guard completes, then resumes it
// on the thread of `context` (always through that thread's event loop, never
// inside the completing call, whatever thread completed it).
template <typename Outcome>
class OutcomeAwaiter {
public:
    OutcomeAwaiter(std::shared_ptr<ResumeOnce<Outcome>> guard, QObject *context, std::function<void()> afterArm = {})
        : m_guard(std::move(guard)), m_context(context), m_afterArm(std::move(afterArm))
    {
    }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle)
    {
        auto slot = m_slot;
        QPointer<QObject> context(m_context);
        m_guard->arm([slot, handle, context](Outcome outcome) {
            *slot = std::move(outcome);
            QMetaObject::invokeMethod(
                context.data(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        });
        if (m_afterArm)
            m_afterArm();
    }

    Outcome await_resume() { return std::move(**m_slot); }

private:
    std::shared_ptr<ResumeOnce<Outcome>> m_guard;
    QObject *m_context;
    std::function<void()> m_afterArm;
    std::shared_ptr<std::optional<Outcome>> m_slot = std::make_shared<std::optional<Outcome>>();
};
