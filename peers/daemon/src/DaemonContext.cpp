#include "DaemonContext.h"

#include <Platform/ProcessRunner.h>

#include <QDateTime>
#include <QUuid>

DaemonContext::DaemonContext(QString tmuxBinary, QString tmuxSocket, QString controlToken)
    : m_tmux(std::move(tmuxBinary), std::move(tmuxSocket), SystemProcessRunner::shared()),
      m_crew(m_tmux),
      m_sessionId(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()),
      m_token(std::move(controlToken)),
      m_selfVouchApproves(qEnvironmentVariable("VORLIX_DAEMON_SELF_VOUCH") == QLatin1String("approve"))
{
}

double DaemonContext::registeredAt(const QString &paneId)
{
    QMutexLocker lock(&m_mutex);
    auto it = m_registered.constFind(paneId);
    if (it != m_registered.constEnd())
        return *it;
    const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    m_registered.insert(paneId, now);
    return now;
}
