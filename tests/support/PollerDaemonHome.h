#pragma once

// The reference `vorlix` tool installed in a home of its own inside the
// test's temporary home, for the poller tests that pair through it.

#include "support/TempHome.h"
#include "support/TestWait.h"

#include <Platform/ProcessRunner.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTest>

#include <chrono>

namespace PollerDaemonHome {

// Provisioning works only on a home of its own, not the account's ~/.vorlix.
// Returns the installed tool's path, or an empty text.
inline QString install()
{
    TempHome *temp = TempHome::current();
    temp->setEnv("VORLIX_DESKTOP_PROVISION_LOG_DIR", temp->path(QStringLiteral("provision-logs")));
    const QString home = temp->path(QStringLiteral("vorlix-home"));
    temp->setEnv("VORLIX_HOME", home);
    const QString bin = home + QStringLiteral("/bin/vorlix");
    if (!QDir().mkpath(home + QStringLiteral("/bin")) || !QFile::copy(QStringLiteral(VORLIX_DAEMON_BIN), bin)
        || !QFile::setPermissions(bin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return {};
    return bin;
}

inline ProcessResult tool(const QString &bin, const QStringList &arguments)
{
    ProcessRequest request;
    request.program = bin;
    request.arguments = arguments;
    request.timeout = std::chrono::seconds(60);
    return SystemProcessRunner::shared().run(request);
}

// Pairings start the daemon's service without waiting: stops until two checks
// a second apart find it down. False when it would not stay down.
inline bool stopForGood(const QString &bin)
{
    int down = 0;
    for (int round = 0; round < 20 && down < 2; ++round) {
        tool(bin, {QStringLiteral("daemon"), QStringLiteral("stop")});
        TestWait::run(1000);
        const ProcessResult status = tool(bin, {QStringLiteral("daemon"), QStringLiteral("status")});
        down = status.standardOutput.contains("launchd loaded : no") ? down + 1 : 0;
    }
    return down == 2;
}

} // namespace PollerDaemonHome
