#pragma once

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// What to run: a program with an argument list (never through a shell unless the
// program is the shell), its full environment, an optional working folder, input
// for its standard input, a time limit and the caps on what it may print.
struct ProcessRequest {
    // The caps a request gets unless it names its own.
    static constexpr qsizetype defaultMaxOutputBytes = 32 * 1024 * 1024;
    static constexpr qsizetype defaultMaxLineBytes = 1024 * 1024;
    static constexpr qsizetype defaultKeptErrorBytes = 64 * 1024;

    QString program;
    QStringList arguments;
    // KEY=VALUE entries; empty means the runner's own environment.
    QStringList environment;
    QString workingDirectory;
    QByteArray standardInput;
    // Standard error goes where standard output goes (one pipe, in order).
    bool mergeErrorIntoOutput = false;
    std::chrono::milliseconds timeout{std::chrono::seconds(30)};
    // Ends the run when neither pipe prints for this long; zero: no such limit.
    std::chrono::milliseconds silenceLimit{0};
    // How a child is ended (a limit, a cap, a stop): SIGTERM to its process
    // group, SIGKILL after this grace; zero: SIGKILL at once.
    std::chrono::milliseconds terminateGrace{0};
    // The most the child may print, both pipes together; past it the child is ended.
    qsizetype maxOutputBytes = defaultMaxOutputBytes;

    // A streamed run: each line of standard output (without its line feed,
    // a carriage return before it kept) goes to this handler as it is
    // printed, on the runner's thread, and is not kept; at the end, what
    // follows the last line feed goes too when it is not empty. The handler
    // may take its time: the child waits while it works. Standard error is
    // kept up to `keptErrorBytes`, its first bytes.
    std::function<void(const QByteArray &line)> onOutputLine;
    // Streamed runs: the longest line; past it the child is ended.
    qsizetype maxLineBytes = defaultMaxLineBytes;
    qsizetype keptErrorBytes = defaultKeptErrorBytes;

    // Set from any thread to end the run early (the child is ended as at a limit).
    std::shared_ptr<std::atomic_bool> stop;
};

struct ProcessResult {
    enum class Outcome {
        Exited,          // ran to its end; exitCode holds its status
        Crashed,         // ended by a signal
        TimedOut,        // ended after the time limit
        FailedToStart,
        WentSilent,      // ended after printing nothing for the silence limit
        OutputTooLarge,  // ended when its output passed its cap
        LineTooLong,     // a streamed run, ended when a line passed its cap
        Stopped,         // ended at the caller's request, or as the runner closed
    };
    Outcome outcome = Outcome::FailedToStart;
    int exitCode = -1;
    // Everything printed (a streamed run: standard error only, up to its cap).
    QByteArray standardOutput;
    QByteArray standardError;
    QString errorText;  // why it could not start, or how it ended badly

    bool succeeded() const { return outcome == Outcome::Exited && exitCode == 0; }
    // The runner ended the child: a limit, a cap or a stop.
    bool endedByRunner() const
    {
        return outcome == Outcome::TimedOut || outcome == Outcome::WentSilent || outcome == Outcome::OutputTooLarge
            || outcome == Outcome::LineTooLong || outcome == Outcome::Stopped;
    }
};

// Runs child processes: the one way the app starts one. Output is always
// drained as it is printed and never kept beyond its caps; a child is never
// left running past its time limit, its caps or the runner's own end.
class ProcessRunner {
public:
    ProcessRunner();
    virtual ~ProcessRunner();
    ProcessRunner(const ProcessRunner &) = delete;
    ProcessRunner &operator=(const ProcessRunner &) = delete;

    // Blocks the calling thread; safe on worker threads without an event loop.
    virtual ProcessResult run(const ProcessRequest &request) = 0;

    // Starts a child meant to outlive this process (a helper that starts the
    // app again once it has quit): in a session of its own, its standard
    // streams on /dev/null, never waited for but reaped should it end first.
    // Only the program, arguments, environment and working folder apply; the
    // child bounds its own wait. Empty when it started, else why not.
    virtual QString startDetached(const ProcessRequest &request) = 0;

    // Runs the request on a thread of the runner's own, so neither the
    // waiting nor a streamed run's line handler touches the calling thread;
    // the calling coroutine resumes on its own thread with the result.
    QCoro::Task<ProcessResult> start(ProcessRequest request);

protected:
    // Set once the runner is closing: runs end their children and return.
    const std::atomic_bool &closing() const;
    // Ends every run and waits for their threads. Derived classes call it
    // first thing in their destructors.
    void closeRuns();

private:
    struct Runs;
    std::unique_ptr<Runs> m_runs;
};

// Runs real processes: posix_spawn into a process group of the child's own,
// with the pipes read by a poll loop on the calling thread.
class SystemProcessRunner final : public ProcessRunner {
public:
    SystemProcessRunner() = default;
    ~SystemProcessRunner() override;
    ProcessResult run(const ProcessRequest &request) override;
    QString startDetached(const ProcessRequest &request) override;
    static SystemProcessRunner &shared();
};

// In-memory double: answers each request through a handler and records it.
// A streamed request gets the answer's standard output line by line; a
// detached start fails with the answer's error text when it failed to start.
class FakeProcessRunner final : public ProcessRunner {
public:
    using Handler = std::function<ProcessResult(const ProcessRequest &)>;
    explicit FakeProcessRunner(Handler handler = {});
    ~FakeProcessRunner() override;
    ProcessResult run(const ProcessRequest &request) override;
    QString startDetached(const ProcessRequest &request) override;
    void setHandler(Handler handler);
    QList<ProcessRequest> requests() const;

    static ProcessResult exited(int code, QByteArray out = {}, QByteArray err = {});

private:
    struct State;
    std::shared_ptr<State> m_state;
};
