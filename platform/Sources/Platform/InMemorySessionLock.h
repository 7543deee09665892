/*
 * Answers isLocked() at once with the value last set, passing an empty optional through unchanged.
 */
#pragma once

#include "SessionLock.h"

// A session lock the test sets (tests).
class InMemorySessionLock final : public SessionLock {
public:
    explicit InMemorySessionLock(std::optional<bool> locked = false) : m_locked(locked) {}
    void setLocked(std::optional<bool> locked) { m_locked = locked; }
    // Repeated calls give the same answer, until setLocked() changes it.
    QCoro::Task<std::optional<bool>> isLocked() override { co_return m_locked; }

private:
    std::optional<bool> m_locked;
};
