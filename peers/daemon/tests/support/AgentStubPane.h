#pragma once

// The agent stand-in (peers/daemon/agent-stub/vorlix-agent-stub) started in a
// pane of the daemon's private tmux server, for tests that need an agent that
// prints awaiting-you markers and keeps a transcript.

#include "support/DaemonFixture.h"

#include <QString>
#include <QStringList>

namespace AgentStubPane {

inline QString scriptPath()
{
    return qEnvironmentVariable("VORLIX_SOURCE_DIR") + QStringLiteral("/peers/daemon/agent-stub/vorlix-agent-stub");
}

// Starts the stub with `arguments` in a new session of its own (80 columns);
// returns the pane id, or an empty text.
inline QString start(const QString &session, const QStringList &arguments)
{
    const QByteArray out = DaemonFixture::tmux(
        QStringList{QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-x"), QStringLiteral("80"),
                    QStringLiteral("-y"), QStringLiteral("24"), QStringLiteral("-s"), session, QStringLiteral("-P"),
                    QStringLiteral("-F"), QStringLiteral("#{pane_id}"), QStringLiteral("/bin/sh"), scriptPath()}
        + arguments);
    return QString::fromUtf8(out).trimmed();
}

// Types one line into the pane (as the user answering the prompt).
inline void answer(const QString &paneId, const QString &text)
{
    DaemonFixture::tmux({QStringLiteral("send-keys"), QStringLiteral("-t"), paneId, QStringLiteral("-l"), text});
    DaemonFixture::tmux({QStringLiteral("send-keys"), QStringLiteral("-t"), paneId, QStringLiteral("Enter")});
}

} // namespace AgentStubPane
