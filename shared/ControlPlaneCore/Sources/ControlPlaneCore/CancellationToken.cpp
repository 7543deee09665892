/*
 * Keeps callbacks under one mutex and runs them on cancellation, or at once if that has already
 * happened.
 */
#include "CancellationToken.h"

#include <QtGlobal>

CancellationToken::CancellationToken() : m_state(std::make_shared<State>()) {}

void CancellationToken::cancel() const
{
    std::vector<std::pair<quint64, std::function<void()>>> callbacks;
    {
        std::lock_guard guard(m_state->lock);
        if (m_state->cancelled)
            return;
        m_state->cancelled = true;
        callbacks.swap(m_state->callbacks);
    }
    // Run outside the lock, so a callback may use this token again without deadlock.
    for (auto &entry : callbacks)
        entry.second();
}

bool CancellationToken::isCancelled() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->cancelled;
}

quint64 CancellationToken::onCancel(std::function<void()> callback) const
{
    {
        std::lock_guard guard(m_state->lock);
        if (!m_state->cancelled) {
            const quint64 id = m_state->nextId++;
            m_state->callbacks.emplace_back(id, std::move(callback));
            return id;
        }
    }
    callback();
    return 0;
}

void CancellationToken::removeCallback(quint64 id) const
{
    // Ids start at 1, so 0 means nothing is registered. Removal does not wait: a callback already
    // taken by cancel() may still run afterwards.
    if (id == 0)
        return;
    std::lock_guard guard(m_state->lock);
    std::erase_if(m_state->callbacks, [id](const auto &entry) { return entry.first == id; });
}
