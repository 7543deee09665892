/*
 * Runs a tool or a bash script as a child process with a prepared environment and reduces the ways
 * it can end to an exit code and two texts. The home folder decides both the tool's path and the
 * child's environment. Failures without usable output of their own get an explanation in the error
 * text, so shortFailure can pick one line to show without knowing how the run ended.
 */
#include "CrewCommandRunner.h"

#include <Foundation/RelayFailure.h>
#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/TerminalEnvironment.h>
#include <DesktopIsolationCore/VorlixIdentity.h>
#include <Foundation/LanguageManager.h>
#include <Platform/ProcessRunner.h>
#include <TerminalViewerCore/TextRules.h>

#include <QFileInfo>
#include <QStringDecoder>

#include <QCoroFuture>

namespace {

// Valid UTF-8 as text; anything else as the empty string.
QString utf8OrEmpty(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Storing the result as a QString is what performs the decoding, so the error check has to
    // follow it. One bad byte discards the whole text.
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

} // namespace

CrewCommandRunner::CrewCommandRunner(ProcessRunner &runner, std::chrono::milliseconds timeLimit, HomeResolver home)
    : m_runner(runner), m_timeLimit(timeLimit), m_home(std::move(home))
{
}

QString CrewCommandRunner::home() const
{
    // The resolver is asked on each call, so a changed home takes effect on the next run.
    return m_home ? m_home() : VorlixIdentity::resolveHome();
}

QString CrewCommandRunner::toolPath(const QString &home)
{
    return home + QStringLiteral("/bin/vorlix");
}

QStringList CrewCommandRunner::environment(const QString &home, const QProcessEnvironment &base)
{
    // Cleaning comes first, so the values set below are not affected by it.
    QProcessEnvironment env = TerminalEnvironment::sanitized(base);
    env.insert(QStringLiteral("VORLIX_HOME"), home);
    env.insert(QStringLiteral("VORLIX_CREW_IMPL_BIN"), toolPath(home));
    const QString path = env.contains(QStringLiteral("PATH")) ? env.value(QStringLiteral("PATH"))
                                                              : QStringLiteral("/usr/bin:/bin:/usr/sbin:/sbin");
    // The added folders go in front and are searched first: "/usr/bin" becomes
    // "/opt/homebrew/bin:/usr/local/bin:/usr/bin".
    env.insert(QStringLiteral("PATH"), QStringLiteral("/opt/homebrew/bin:/usr/local/bin:") + path);
    return DesktopIsolation::childEnvironment(env).toStringList();
}

QCoro::Task<CrewRunResult> CrewCommandRunner::run(std::optional<QString> bash, std::optional<QString> launchPath,
                                                  QStringList args) const
{
    const QString resolvedHome = home();
    ProcessRequest request;
    if (bash) {
        request.program = QStringLiteral("/bin/bash");
        // The script's path and its arguments are list elements, not one command string, so bash
        // does not split or expand them.
        request.arguments = QStringList{*bash} + args;
    } else {
        request.program = launchPath.value_or(QString());
        request.arguments = args;
    }
    request.environment = environment(resolvedHome, QProcessEnvironment::systemEnvironment());
    request.timeout = m_timeLimit;
    // Whole seconds for the timeout sentence, so 1500 ms reads as 1. It is taken before the await,
    // and no member is read after it.
    const qint64 limitSeconds = m_timeLimit.count() / 1000;
    // On the runner's own threads: closing the runner stops the child and waits for the run.
    const ProcessResult result = co_await m_runner.start(std::move(request));

    CrewRunResult out;
    // Only a normal exit sets the exit code; the other endings leave CrewRunResult's initial
    // value.
    switch (result.outcome) {
    case ProcessResult::Outcome::Exited:
        out.exitCode = result.exitCode;
        out.stdoutText = utf8OrEmpty(result.standardOutput);
        out.stderrText = utf8OrEmpty(result.standardError);
        break;
    case ProcessResult::Outcome::FailedToStart:
        out.stderrText = QStringLiteral("launch failed: ") + result.errorText;
        break;
    case ProcessResult::Outcome::TimedOut:
        out.stdoutText = utf8OrEmpty(result.standardOutput);
        // This sentence takes the place of the child's own error text, so shortFailure shows the
        // timeout. Just the file name is given, such as "crew-router.sh".
        out.stderrText = LanguageManager::text(
            QStringLiteral("crew.message.run_timed_out"),
            {QFileInfo(bash.value_or(launchPath.value_or(QString()))).fileName(), limitSeconds});
        break;
    case ProcessResult::Outcome::Crashed:
        out.stdoutText = utf8OrEmpty(result.standardOutput);
        out.stderrText = utf8OrEmpty(result.standardError);
        // Error output that was not valid UTF-8 is empty by now, so it falls back to the process
        // error as well.
        if (out.stderrText.trimmed().isEmpty())
            out.stderrText = result.errorText;
        break;
    case ProcessResult::Outcome::WentSilent:
    case ProcessResult::Outcome::OutputTooLarge:
    case ProcessResult::Outcome::LineTooLong:
    case ProcessResult::Outcome::Stopped:
        out.stderrText = result.errorText;
        break;
    }
    co_return out;
}

// Leading line breaks are skipped, then one line is cut and trimmed: two breaks, " done ", a break
// and "more" give "done".
std::optional<QString> CrewCommandRunner::firstLine(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && isLineBreak(text.at(start)))
        ++start;
    qsizetype end = start;
    while (end < text.size() && !isLineBreak(text.at(end)))
        ++end;
    const QStringView piece = TextRules::trimmedWhiteSpace(QStringView(text).mid(start, end - start));
    // A line of spaces ends the search with nothing; later lines are not tried.
    if (piece.isEmpty())
        return std::nullopt;
    return piece.toString();
}

RelayFailure CrewCommandRunner::shortFailure(const CrewRunResult &result, const QString &fallbackKey)
{
    // The error stream is asked first, and standard output is used when that gives no line.
    const auto chosen = firstLine(result.stderrText) ? firstLine(result.stderrText) : firstLine(result.stdoutText);
    return chosen ? RelayFailure::refusal(*chosen) : RelayFailure::notice(fallbackKey);
}
