#pragma once

#include "SessionLock.h"

#include <QDBusConnection>

// The session's lock as the desktop reports it: logind's "LockedHint" of this
// process's session (org.freedesktop.login1 on the system bus), else the
// screen saver's GetActive (org.freedesktop.ScreenSaver on the session bus).
// Each question has a time limit; with neither answering, nobody can tell.
class DBusSessionLock final : public SessionLock {
public:
    static constexpr int replyTimeoutMs = 2000;

    DBusSessionLock(QDBusConnection systemBus = QDBusConnection::systemBus(),
                    QDBusConnection sessionBus = QDBusConnection::sessionBus());

    QCoro::Task<std::optional<bool>> isLocked() override;

private:
    QCoro::Task<std::optional<bool>> logindLockedHint();
    QCoro::Task<std::optional<bool>> screenSaverActive();

    QDBusConnection m_system;
    QDBusConnection m_session;
};
