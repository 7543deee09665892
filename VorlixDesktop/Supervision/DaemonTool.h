#pragma once

#include "DaemonCommandResult.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <optional>

class ProcessRunner;

// The daemon's command-line tool and the files the daemon writes, as the
// supervisor uses them: `daemon status`, commands with and without a secret,
// fire-and-forget service commands, the automatic attach, the control-socket
// ping and the process age. Every run goes through the platform's process
// runner with a time limit, in the sanitized environment of the instance,
// which carries the control socket's token (CONTROL_TOKEN) where the instance
// has one: the tool's requests to the daemon are refused without it. The
// blocking calls run on the tool's own worker threads: status reads on one
// pool, everything that may take long (service commands, pairing,
// provisioning, quitting) on another, so a poll is never queued behind them. The tool outlives every run it started: it waits for
// them when it goes. Tests hand the supervisor a subclass that answers some
// calls itself.
class DaemonTool {
public:
    // Every run of the tool has a bound; status answers quickly, the service
    // commands wait for the daemon to come up.
    static constexpr std::chrono::milliseconds defaultTimeLimit{60000};

    // `binary`: a fixed tool; empty means the home folder's tool, looked up at
    // each run (binaryPath()).
    explicit DaemonTool(ProcessRunner &runner, QString binary = {});
    virtual ~DaemonTool();
    DaemonTool(const DaemonTool &) = delete;
    DaemonTool &operator=(const DaemonTool &) = delete;

    struct ShortRun {
        int32_t status = -1;
        QString output;
    };

    // The tool in the home folder ("bin/vorlix"), or the legacy install's when
    // only that one exists.
    static QString binaryPath();
    // The tool this instance runs.
    QString bin() const;

    // `daemon status`; none when the tool could not start or outlived `timeLimit`.
    virtual std::optional<QString> status(std::chrono::milliseconds timeLimit = defaultTimeLimit);
    // One command; none when the instance refuses it, the tool is missing or it
    // did not run to its end.
    virtual std::optional<ShortRun> command(const QStringList &arguments);
    // One command with its full result; a secret, when given, travels in the
    // tool's environment as `secretVariable`, never on its command line.
    virtual DaemonCommandResult commandWithSecret(const QStringList &arguments, const QString &secretVariable = {},
                                                  const QString &secret = {});
    // Starts a command without waiting (reaped, output discarded); permitted
    // commands of an installed tool only.
    virtual void spawn(const QStringList &arguments);
    // `daemon auto-attach --json` with a plain environment (plainEnvironment);
    // none when it could not start. Its answer also goes to standard output.
    virtual std::optional<ShortRun> autoAttach();
    // Whether the daemon's control socket answers a ping.
    virtual QCoro::Task<bool> pingControlSocket();
    // Seconds since the process started; none when it cannot be read.
    virtual std::optional<double> processAgeSeconds(int64_t pid);
    // The process's age from /proc, without a child process.
    static std::optional<double> pidAgeSeconds(int64_t pid);

    // The environment of a run: this process's, sanitized and adapted to the
    // instance (an isolated one drops the production token).
    static QStringList environment();
    // Only HOME, PATH and the control token, adapted to the instance.
    static QStringList plainEnvironment(const QString &home, const QString &searchPath);

    ProcessRunner &runner() const { return m_runner; }
    // Where status reads and the actively-serving check run.
    QThreadPool &statusPool() { return m_statusPool; }
    // Where the long runs go.
    QThreadPool &workPool() { return m_workPool; }

    // --- the daemon's files ---------------------------------------------------
    // The daemon's output log (the legacy one when only that exists).
    static QString logPath();
    // The last `maxBytes` of a file; none when it cannot be read.
    static std::optional<QByteArray> tailLog(const QString &path, uint64_t maxBytes);
    // The "DAEMON_TOKEN=" value of "daemon/.env", trimmed of spaces and tabs.
    static std::optional<QString> localDaemonToken();
    // A usable tmux: on the search path, else the copy shipped in `resourceDir`.
    static std::optional<QString> findTmuxBinary(const std::optional<QString> &resourceDir);
    // Linux marks no downloaded file as quarantined: nothing to remove.
    static void stripQuarantineFile(const QString &path);
    // The actively-serving rule over the daemon's output log: a serving line
    // among the last 50 and a log written in the last minute.
    static bool computeActiveServing(const QString &logPath);

protected:
    // Waits for every run on the tool's pools. A subclass calls it first in its
    // destructor, so that no run still under way calls into a part of it that
    // is already gone (its overrides, its members).
    void waitForRuns();

private:
    ProcessRunner &m_runner;
    QString m_binary;
    QThreadPool m_statusPool;
    QThreadPool m_workPool;
};
