#pragma once

#include <functional>
#include <mutex>

// The once-only completion guard of a request: the first resume after arm
// completes the waiting caller; every later one does nothing. The hook runs
// just before the caller is completed (it cancels the request timer).
template <typename Outcome>
class ResumeOnce {
public:
    using Continuation = std::function<void(Outcome)>;

    void arm(Continuation continuation)
    {
        std::lock_guard guard(m_lock);
        if (!m_completed)
            m_continuation = std::move(continuation);
    }

    // When the guard already completed, the hook runs at once.
    void setOnResume(std::function<void()> hook)
    {
        {
            std::lock_guard guard(m_lock);
            if (!m_completed) {
                m_onResume = std::move(hook);
                return;
            }
        }
        if (hook)
            hook();
    }

    // True when this call completed the caller.
    bool resume(Outcome outcome)
    {
        Continuation continuation;
        std::function<void()> hook;
        {
            std::lock_guard guard(m_lock);
            if (!m_continuation)
                return false;
            continuation = std::move(m_continuation);
            hook = std::move(m_onResume);
            m_continuation = nullptr;
            m_onResume = nullptr;
            m_completed = true;
        }
        if (hook)
            hook();
        continuation(std::move(outcome));
        return true;
    }

    bool isCompleted() const
    {
        std::lock_guard guard(m_lock);
        return m_completed;
    }

private:
    mutable std::mutex m_lock;
    Continuation m_continuation;
    std::function<void()> m_onResume;
    bool m_completed = false;
};
