#pragma once

#include <QCoroTask>

#include <optional>

// Whether the user's desktop session is locked (its screen locker up), for
// actions that must not run from a locked, unattended screen.
class SessionLock {
public:
    virtual ~SessionLock() = default;
    // True while locked, false while unlocked, none when nobody can tell.
    // Never throws; the wait is bounded.
    virtual QCoro::Task<std::optional<bool>> isLocked() = 0;
};
