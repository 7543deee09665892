/*
 * Builds the state that command handlers share and keeps it consistent when the mirrored tmux
 * server changes. The crew workshop holds a reference to the source, so it needs no call of its
 * own on a switch. m_mutex guards the first-seen times; the other members are called without it.
 */
#include "DaemonContext.h"

#include <Platform/ProcessRunner.h>

#include <QDateTime>
#include <QUuid>

// Members are built in declaration order, so m_source takes tmuxBinary and tmuxSocket before
// m_windowSizes moves them away.
DaemonContext::DaemonContext(QString tmuxBinary, QString tmuxSocket, QString choiceFile, QString windowSizeFile,
                             QString controlToken)
    : m_source(tmuxBinary, tmuxSocket, std::move(choiceFile), SystemProcessRunner::shared()),
      m_windowSizes(std::make_shared<WindowSizeKeeper>(std::move(tmuxBinary), std::move(tmuxSocket),
                                                       std::move(windowSizeFile), SystemProcessRunner::shared())),
      m_crew(m_source),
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

TmuxSource::Choice DaemonContext::chooseTmuxSource(const QString &value)
{
    const QString before = m_source.current();
    TmuxSource::Choice choice = m_source.choose(value);
    // A refused choice, or choosing the server already mirrored, keeps everything remembered.
    if (choice.ok && choice.current != before) {
        if (const std::optional<QString> socket = TmuxSource::socketOf(before))
            m_windowSizes->serverLeft(*socket);
        m_activity.retain({});
        QMutexLocker lock(&m_mutex);
        // Pane ids are unique within one tmux server, so an old time could otherwise be given to
        // another server's pane.
        m_registered.clear();
    }
    return choice;
}
