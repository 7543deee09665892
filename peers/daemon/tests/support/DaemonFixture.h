#pragma once

#include <Platform/ProcessRunner.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

class TestReaper;

// A `vorlix daemon run` started for one test in the test's temporary home,
// and the private tmux server it drives. Both are stopped when the fixture
// goes away, whatever the outcome of the test; the daemon also dies with the
// test process.
class DaemonFixture {
public:
    DaemonFixture();
    ~DaemonFixture();
    DaemonFixture(const DaemonFixture &) = delete;
    DaemonFixture &operator=(const DaemonFixture &) = delete;

    static QString binary();  // the built `vorlix`
    static QString socketPath();
    static QString tmuxSocket();

    // Starts the daemon (extra environment entries KEY=VALUE) and waits until it answers.
    bool start(const QStringList &extraEnv = {});
    // Stops the daemon (SIGTERM) and waits for it to end; the tmux server stays.
    // True when it ended cleanly (status 0).
    bool stop();
    // Ends the tmux server and waits until its process is gone: a server
    // still ending drops a client that reaches it ("server exited unexpectedly").
    void killTmuxServer();
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    qint64 pid() const { return m_process.processId(); }
    QString log() const;

    // Runs the tool (or `program`, another copy of it) with arguments; returns the exit status and fills the outputs.
    static int runTool(const QStringList &args, QByteArray *out = nullptr, QByteArray *err = nullptr,
                       const QStringList &extraEnv = {}, std::chrono::milliseconds timeout = std::chrono::seconds(40),
                       const QString &program = {});
    // Runs tmux against the private server: its standard output.
    static QByteArray tmux(const QStringList &args);
    // The same, with how it ended and what it printed to standard error.
    static ProcessResult tmuxRun(const QStringList &args);
    // "tmux <args>: <what tmux said or how it ended>", for a failing check's message.
    static QString tmuxFailure(const QStringList &args, const ProcessResult &result);

private:
    std::unique_ptr<TestReaper> m_reaper;  // kills the tmux server should the test process die
    QProcess m_process;
    QByteArray m_log;
};
