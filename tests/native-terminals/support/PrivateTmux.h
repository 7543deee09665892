#pragma once

// A tmux server of the test's own on a socket in its temporary home, with one
// detached session "base"; killed when the fixture goes, or when the test
// process dies.

#include "support/TempHome.h"
#include "support/TestReaper.h"

#include <Platform/ProcessRunner.h>

#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <memory>

class PrivateTmux {
public:
    PrivateTmux()
        : m_binary(QStandardPaths::findExecutable(QStringLiteral("tmux")))
        , m_socket(TempHome::current()->path(QStringLiteral("tmux-test-%1.sock").arg(++s_servers)))
        , m_reaper(std::make_unique<TestReaper>(QList<QStringList>{{m_binary, QStringLiteral("-S"), m_socket, QStringLiteral("kill-server")}}))
    {
        m_started = run({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-s"), QStringLiteral("base"),
                         QStringLiteral("-x"), QStringLiteral("100"), QStringLiteral("-y"), QStringLiteral("30")})
                        .succeeded();
    }
    ~PrivateTmux() { run({QStringLiteral("kill-server")}); }

    bool isStarted() const { return m_started; }
    const QString &binary() const { return m_binary; }
    QStringList socketArgs() const { return {QStringLiteral("-S"), m_socket}; }

    ProcessResult run(const QStringList &args) const
    {
        ProcessRequest request;
        request.program = m_binary;
        request.arguments = socketArgs() + args;
        request.timeout = std::chrono::seconds(10);
        return SystemProcessRunner::shared().run(request);
    }
    QString output(const QStringList &args) const { return QString::fromUtf8(run(args).standardOutput).trimmed(); }

private:
    QString m_binary;
    QString m_socket;
    std::unique_ptr<TestReaper> m_reaper;
    bool m_started = false;
    static inline int s_servers = 0;  // a socket of its own for every server
};
