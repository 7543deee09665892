/*
 * Runs the tool once as a coroutine and condenses the outcome into a Result. run() fills a
 * ProcessRequest with the limits, the environment and a line callback, then suspends until the
 * runner is done. Meanwhile each line goes to the shared StorageToolOutput, and changed progress
 * is published to the receiver. After the await, the outcome is translated into an exit code, a
 * limit and error text.
 */
#include "StorageToolRun.h"

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/TerminalEnvironment.h>
#include <Platform/LatestValueHandOff.h>
#include <Platform/ProcessRunner.h>
#include <WireCore/StrictUtf8.h>

namespace {

constexpr std::chrono::seconds kGrace{5};

StorageToolRun::Limit limitOf(ProcessResult::Outcome outcome)
{
    using Outcome = ProcessResult::Outcome;
    using Limit = StorageToolRun::Limit;
    switch (outcome) {
    case Outcome::TimedOut: return Limit::Total;
    case Outcome::WentSilent: return Limit::Idle;
    case Outcome::OutputTooLarge: return Limit::Output;
    case Outcome::LineTooLong: return Limit::Line;
    case Outcome::Stopped: return Limit::Stopped;
    // None of these is a limit, so a crash also reads as None and is told apart from a normal end
    // by its exit code of -1.
    case Outcome::Exited:
    case Outcome::Crashed:
    case Outcome::FailedToStart: break;
    }
    return Limit::None;
}

// The kept first bytes of standard error as text.
QString errorText(const QByteArray &bytes)
{
    if (const auto text = strictUtf8(bytes))
        return *text;
    // Kept only in part: the cut may have split its last character.
    if (bytes.size() >= ProcessRequest::defaultKeptErrorBytes) {
        // A UTF-8 character takes up to four bytes, so a cut leaves at most three stray ones. If
        // "€" (E2 82 AC) is cut after E2 82, dropping two bytes makes the text valid again. Other
        // invalid bytes give an empty text.
        for (qsizetype drop = 1; drop <= 3; ++drop) {
            if (const auto text = strictUtf8(bytes.chopped(drop)))
                return *text;
        }
    }
    return {};
}

} // namespace

QProcessEnvironment StorageToolRun::environment()
{
    QProcessEnvironment env = TerminalEnvironment::sanitized(QProcessEnvironment::systemEnvironment());
    const QString path = env.contains(QStringLiteral("PATH")) ? env.value(QStringLiteral("PATH"))
                                                              : QStringLiteral("/usr/bin:/bin:/usr/sbin:/sbin");
    // Put in front, so programs there win over those of the same name later in the list:
    // "/usr/bin" becomes "/usr/local/bin:/usr/bin".
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:") + path);
    return DesktopIsolation::childEnvironment(env);
}

QCoro::Task<StorageToolRun::Result> StorageToolRun::run(ProcessRunner &runner, QString program, QStringList arguments,
                                                        Limits limits, std::shared_ptr<std::atomic_bool> stop,
                                                        QObject *receiver, ProgressHandler onProgress)
{
    // Owned by this frame, which outlives the run; used on the runner's thread only until it ends.
    auto output = std::make_shared<StorageToolOutput>();
    std::optional<LatestValueHandOff<StorageToolOutput::Progress>> progress;
    // Without both a receiver and a handler the hand-off stays empty, and lines are read without
    // publishing.
    if (receiver && onProgress)
        progress.emplace(receiver, std::move(onProgress));

    ProcessRequest request;
    request.program = std::move(program);
    request.arguments = std::move(arguments);
    request.environment = environment().toStringList();
    request.timeout = limits.total;
    request.silenceLimit = limits.idle;
    request.terminateGrace = kGrace;
    request.maxOutputBytes = limits.outputCap;
    request.maxLineBytes = limits.lineCap;
    request.stop = std::move(stop);
    request.onOutputLine = [output, progress](const QByteArray &line) {
        if (output->take(line) && progress)
            progress->publish(output->progress());
    };
    const ProcessResult ran = co_await runner.start(std::move(request));

    Result result;
    result.output = std::move(*output);
    if (ran.outcome == ProcessResult::Outcome::FailedToStart) {
        result.standardError = QStringLiteral("launch failed: ") + ran.errorText;
        co_return result;
    }
    result.endedBy = limitOf(ran.outcome);
    result.standardError = errorText(ran.standardError);
    // Every other outcome keeps -1. A run past its total time, for example, gives -1 with
    // Limit::Total, plus whatever was read before it ended.
    if (ran.outcome == ProcessResult::Outcome::Exited)
        result.exitCode = ran.exitCode;
    co_return result;
}
