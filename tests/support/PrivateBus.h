#pragma once

#include <QProcess>
#include <QString>

// A D-Bus daemon of the test's own (session configuration), so tests that
// speak D-Bus never reach the desktop's buses. Stopped when destroyed.
class PrivateBus {
public:
    PrivateBus() = default;
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    // Starts the daemon and waits (bounded) for its address. False, with the
    // reason, when dbus-daemon is not installed or does not start.
    bool start(QString *why = nullptr);
    const QString &address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};
