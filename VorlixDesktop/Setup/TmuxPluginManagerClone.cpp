/*
 * Fetches the plugin manager with git at one pinned commit and puts it at the target only when
 * complete. Clone, checkout and a check of HEAD all happen in a neighbouring partial folder, which
 * a final rename turns into the target. When one of these steps fails, the partial folder is
 * removed and the reason returned as text; nullopt means success.
 */
#include "TmuxPluginManagerClone.h"

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <Platform/ProcessRunner.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <cstdio>
#include <unistd.h>

TmuxPluginManagerClone::TmuxPluginManagerClone(ProcessRunner &runner, QString git, QString repository, QString commit)
    : m_runner(runner), m_git(std::move(git)), m_repository(std::move(repository)), m_commit(std::move(commit))
{
}

std::optional<QString> TmuxPluginManagerClone::cloneInto(const QString &target) const
{
    QProcessEnvironment environment = DesktopIsolation::childEnvironment(QProcessEnvironment::systemEnvironment());
    // Never wait on a credential prompt nobody can answer.
    environment.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    const QStringList variables = environment.toStringList();
    const auto git = [&](const QStringList &arguments, std::chrono::milliseconds limit) {
        ProcessRequest request;
        request.program = m_git;
        request.arguments = arguments;
        request.environment = variables;
        request.timeout = limit;
        return m_runner.run(request);
    };
    const auto failure = [](const ProcessResult &result) {
        // Takes the last line of git's error output: "warning: a" followed by "fatal: b" gives
        // "fatal: b".
        const QString said = QString::fromUtf8(result.standardError).trimmed().section(QLatin1Char('\n'), -1);
        if (result.outcome == ProcessResult::Outcome::TimedOut)
            return QStringLiteral("git did not finish in time");
        if (result.outcome == ProcessResult::Outcome::FailedToStart || result.endedByRunner())
            return result.errorText;
        return said.isEmpty() ? QStringLiteral("git exited with status %1").arg(result.exitCode) : said;
    };

    const QString parent = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(parent))
        return QStringLiteral("%1: could not create the folder").arg(parent);
    // Lies beside the target so the final rename stays within one folder. A leftover from an
    // interrupted run is cleared first, as git refuses to clone into a folder that is not empty.
    const QString partial = target + QStringLiteral(".vorlix-partial");
    QDir(partial).removeRecursively();
    const auto fail = [&partial](const QString &why) -> std::optional<QString> {
        QDir(partial).removeRecursively();
        return why;
    };

    // No files are laid out until the pinned commit is chosen, and "--" keeps the repository text
    // from being read as an option.
    const ProcessResult cloned = git({QStringLiteral("clone"), QStringLiteral("--quiet"), QStringLiteral("--no-checkout"),
                                      QStringLiteral("--"), m_repository, partial},
                                     cloneTimeLimit);
    if (!cloned.succeeded())
        return fail(failure(cloned));
    const ProcessResult checkedOut = git({QStringLiteral("-C"), partial, QStringLiteral("checkout"), QStringLiteral("--quiet"),
                                          QStringLiteral("--detach"), m_commit},
                                         stepTimeLimit);
    if (!checkedOut.succeeded())
        return fail(failure(checkedOut));
    const ProcessResult head = git({QStringLiteral("-C"), partial, QStringLiteral("rev-parse"), QStringLiteral("HEAD")},
                                   stepTimeLimit);
    if (!head.succeeded())
        return fail(failure(head));
    const QString got = QString::fromUtf8(head.standardOutput).trimmed();
    // rev-parse prints the full hash, so the pinned commit must be given in full and in lower
    // case; an abbreviated one would fail here. The cut to 12 characters is for the message only.
    if (got != m_commit)
        return fail(QStringLiteral("the clone is at %1, not the pinned %2").arg(got.left(12), m_commit.left(12)));
    // rename() fails on a target folder that has contents, so an existing clone is not replaced.
    if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0)
        return fail(QStringLiteral("%1: could not move the clone in place").arg(target));
    return std::nullopt;
}
