#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// What to run: a program with an argument list (never through a shell unless the
// program is the shell), its full environment, an optional working folder, input
// for its standard input and a time limit.
struct ProcessRequest {
    QString program;
    QStringList arguments;
    // KEY=VALUE entries; empty means the runner's own environment.
    QStringList environment;
    QString workingDirectory;
    QByteArray standardInput;
    std::chrono::milliseconds timeout{std::chrono::seconds(30)};
};

struct ProcessResult {
    enum class Outcome {
        Exited,     // ran to its end; exitCode holds its status
        Crashed,    // ended by a signal
        TimedOut,   // killed after the time limit
        FailedToStart,
    };
    Outcome outcome = Outcome::FailedToStart;
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
    QString errorText;  // why it could not start, or how it ended badly

    bool succeeded() const { return outcome == Outcome::Exited && exitCode == 0; }
};

// Runs child processes. Output is always drained and a child is never left
// running past its time limit.
class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    // Blocks the calling thread; safe on worker threads without an event loop.
    virtual ProcessResult run(const ProcessRequest &request) = 0;
};

// Runs real processes with QProcess.
class SystemProcessRunner final : public ProcessRunner {
public:
    ProcessResult run(const ProcessRequest &request) override;
    static SystemProcessRunner &shared();
};

// In-memory double: answers each request through a handler and records it.
class FakeProcessRunner final : public ProcessRunner {
public:
    using Handler = std::function<ProcessResult(const ProcessRequest &)>;
    explicit FakeProcessRunner(Handler handler = {});
    ProcessResult run(const ProcessRequest &request) override;
    void setHandler(Handler handler);
    QList<ProcessRequest> requests() const;

    static ProcessResult exited(int code, QByteArray out = {}, QByteArray err = {});

private:
    struct State;
    std::shared_ptr<State> m_state;
};
