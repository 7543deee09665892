/*
 * Runs one dbus-daemon as a child process and takes its address from the first line the child
 * prints. The destructor asks it to terminate and kills it if it has not ended within 5 s.
 */
#include "PrivateBus.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

PrivateBus::~PrivateBus()
{
    if (m_daemon.state() == QProcess::NotRunning)
        return;
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(5000))
        m_daemon.kill();
}

bool PrivateBus::start(QString *why)
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) {
        if (why)
            *why = QStringLiteral("dbus-daemon is not installed");
        return false;
    }
    m_daemon.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    const QDeadlineTimer deadline(10000);
    if (!m_daemon.waitForStarted(10000)) {
        if (why)
            *why = QStringLiteral("dbus-daemon did not start: ") + m_daemon.errorString();
        return false;
    }
    // One read may bring only part of the line, so this waits for a whole one. The deadline was
    // set before the start, so both waits share 10 s.
    while (!m_daemon.canReadLine() && !deadline.hasExpired())
        m_daemon.waitForReadyRead(int(deadline.remainingTime()));
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (m_address.isEmpty() && why)
        *why = QStringLiteral("dbus-daemon printed no address");
    return !m_address.isEmpty();
}
