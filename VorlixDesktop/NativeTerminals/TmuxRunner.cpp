/*
 * Runs one tmux command through the process runner, waits for its result and turns that into
 * trimmed text or a thrown EmulatorError. A zero exit status returns the output; a non-zero one
 * carries tmux's own error text, and every other outcome becomes a launch failure.
 */
#include "TmuxRunner.h"

#include "EmulatorError.h"

#include <DesktopIsolationCore/TerminalEnvironment.h>
#include <Platform/ProcessRunner.h>

#include <QStringDecoder>

namespace {

QString strictUtf8Trimmed(const QByteArray &bytes)
{
    // The decoder remembers that it met an invalid sequence, where a plain conversion would
    // quietly put replacement characters into the text.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return {};
    return text.trimmed();
}

} // namespace

TmuxRunner::TmuxRunner(QString binPath, QStringList socketArgs, ProcessRunner &processes,
                       std::chrono::milliseconds timeLimit)
    : m_binPath(std::move(binPath))
    , m_socketArgs(std::move(socketArgs))
    , m_processes(&processes)
    , m_timeLimit(timeLimit)
{
}

QString TmuxRunner::run(const QStringList &args) const
{
    ProcessRequest request;
    request.program = m_binPath;
    request.arguments = m_socketArgs + args;
    request.environment = TerminalEnvironment::forChildProcess();
    request.timeout = m_timeLimit;
    const ProcessResult result = m_processes->run(request);
    // Outcomes are listed without a default, so that a compiler's switch warnings can point out a
    // newly added one.
    switch (result.outcome) {
    case ProcessResult::Outcome::Exited:
        if (result.exitCode == 0)
            return strictUtf8Trimmed(result.standardOutput);
        throw EmulatorError::tmuxFailed(args, result.exitCode, strictUtf8Trimmed(result.standardError));
    case ProcessResult::Outcome::Crashed:
    case ProcessResult::Outcome::TimedOut:
    case ProcessResult::Outcome::FailedToStart:
    case ProcessResult::Outcome::WentSilent:
    case ProcessResult::Outcome::OutputTooLarge:
    case ProcessResult::Outcome::LineTooLong:
    case ProcessResult::Outcome::Stopped:
        break;
    }
    throw EmulatorError::launchFailed(result.errorText);
}
