/*
 * Moves one State value through preview, confirmation and execution of an uninstall. preview() and
 * executeConfirmed() set the running state and start a coroutine, which awaits runTool() and turns
 * its result into the next state. setState() is the single place where the state changes, so the
 * two row models and the change signal stay in step with it. A failed state may carry a plan, and
 * that decides whether retry() runs it again or asks for a new preview.
 */
#include "UninstallManager.h"

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/TerminalEnvironment.h>
#include <UpdateCheckerCore/UpdateMarkerFolder.h>

#include <Foundation/LanguageManager.h>
#include <Foundation/QmlStores.h>
#include <Platform/ProcessRunner.h>

#include <QPointer>
#include <QProcessEnvironment>
#include <QStringDecoder>

namespace {

// The tool's runs have no time limit of their own; this only ends one that
// has plainly hung.
constexpr std::chrono::minutes toolLimit{30};

// The tool's exit statuses for a plan that no longer holds: it does not know
// the plan (or its local-data choice), or an item changed after the preview.
// Running that plan again is refused again; only a new preview goes on.
constexpr int unknownPlanStatus = 2;
constexpr int changedSincePreviewStatus = 3;

// Invalid UTF-8 yields an empty text instead of replacement characters. For standard error, the
// callers then fall back to the app's own message.
QString utf8OrEmpty(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    return decoder.hasError() ? QString() : text;
}

} // namespace

UninstallManager::UninstallManager(ProcessRunner &runner, QObject *parent) : QObject(parent), m_runner(runner)
{
    // A failure's text is worded at each read of `message`, so a language switch only has to
    // announce a change for QML to read it again.
    LanguageManager::follow(this, [this] {
        if (m_state.kind == Kind::Failed)
            Q_EMIT stateChanged();
    });
}

QString UninstallManager::Message::worded() const
{
    return key.isEmpty() ? toolText : LanguageManager::text(key, values);
}

UninstallManager *UninstallManager::create(QQmlEngine *engine, QJSEngine *)
{
    return QmlStores::take<UninstallManager>(engine);
}

QStringList UninstallManager::manualTitles() const
{
    QStringList titles;
    // A completed state holds its plan inside the execution, so that one is looked at first; the
    // previewed plan serves the other states.
    const std::optional<UninstallPlan> &plan = m_state.execution ? std::optional(m_state.execution->plan) : m_state.plan;
    if (plan)
        for (const UninstallManualTCC &grant : plan->manualTCC)
            titles << grant.title;
    return titles;
}

void UninstallManager::setRemoveLocalData(bool remove)
{
    if (m_removeLocalData == remove)
        return;
    m_removeLocalData = remove;
    Q_EMIT removeLocalDataChanged();
}

void UninstallManager::setState(State state)
{
    // An equal state is dropped, so bindings are not woken and the rows are not set again.
    if (m_state == state)
        return;
    m_state = std::move(state);
    // A failed state can still hold a plan for a retry, yet its rows are emptied. Both models are
    // filled before the signal, so its listeners find rows that match the new kind.
    const bool shown = m_state.plan && (m_state.kind == Kind::Preview || m_state.kind == Kind::Executing);
    m_willRemove.setItems(shown ? m_state.plan->willRemove : std::vector<UninstallItem>{});
    m_retained.setItems(shown ? m_state.plan->retained : std::vector<UninstallItem>{});
    Q_EMIT stateChanged();
}

QStringList UninstallManager::dryRunArguments(bool removeLocalData)
{
    QStringList arguments{QStringLiteral("uninstall"), QStringLiteral("--dry-run"), QStringLiteral("--json")};
    if (removeLocalData)
        arguments << QStringLiteral("--remove-local-data");
    return arguments;
}

QStringList UninstallManager::executeArguments(const QString &planId, bool removeLocalData)
{
    QStringList arguments{QStringLiteral("uninstall"), QStringLiteral("--execute"), QStringLiteral("--confirm"), planId,
                          QStringLiteral("--json")};
    if (removeLocalData)
        arguments << QStringLiteral("--remove-local-data");
    return arguments;
}

void UninstallManager::preview()
{
    if (m_state.kind == Kind::Previewing)
        return;
    // Set before the coroutine starts, since that runs at once up to its first suspension and its
    // result has to replace this state, not be overwritten by it.
    setState(State::previewing());
    runPreview(dryRunArguments(m_removeLocalData));
}

QCoro::Task<> UninstallManager::runPreview(QStringList arguments)
{
    // The manager can be destroyed while the coroutine is suspended, so no member may be touched
    // after the await until this pointer is checked.
    QPointer<UninstallManager> self(this);
    const RunResult result = co_await runTool(arguments);
    if (!self)
        co_return;
    if (result.failure) {
        setState(State::failed(*result.failure, std::nullopt));
        co_return;
    }
    if (result.exitCode != 0) {
        const QString reason = result.stderrText.trimmed();
        setState(State::failed(reason.isEmpty() ? Message::text(QStringLiteral("uninstall.error.preview_failed"))
                                                : Message::fromTool(reason),
                               std::nullopt));
        co_return;
    }
    QString error;
    if (const std::optional<UninstallPlan> plan = UninstallPlan::decode(result.stdoutText.toUtf8(), &error))
        setState(State::preview(*plan));
    else
        setState(State::failed(Message::text(QStringLiteral("uninstall.error.unreadable_preview"), {error}), std::nullopt));
}

void UninstallManager::executeConfirmed()
{
    if (m_state.kind != Kind::Preview || !m_state.plan)
        return;
    // A copy, because setState() replaces the state that holds the original.
    const UninstallPlan plan = *m_state.plan;
    if (!DesktopIsolation::permits(DesktopIsolation::HostAction::uninstall)) {
        setState(State::failed(Message::text(QStringLiteral("uninstall.error.isolated")), plan));
        return;
    }
    setState(State::executing(plan));
    runExecution(plan, executeArguments(plan.planId, m_removeLocalData));
}

QCoro::Task<> UninstallManager::runExecution(UninstallPlan plan, QStringList arguments)
{
    QPointer<UninstallManager> self(this);
    const RunResult result = co_await runTool(arguments);
    if (!self)
        co_return;
    if (result.failure) {
        setState(State::failed(*result.failure, plan));
        co_return;
    }
    if (result.exitCode != 0) {
        const QString reason = result.stderrText.trimmed();
        // For example, status 3 drops the plan, while status 1 or a crash's -1 keeps it.
        const bool planStale = result.exitCode == unknownPlanStatus || result.exitCode == changedSincePreviewStatus;
        // A stopped run keeps its plan, so a retry resumes it; a stale plan
        // is dropped, so a retry previews again.
        setState(State::failed(reason.isEmpty() ? Message::text(QStringLiteral("uninstall.error.stopped_safely"))
                                                : Message::fromTool(reason),
                               planStale ? std::nullopt : std::optional(plan)));
        co_return;
    }
    QString error;
    if (const std::optional<UninstallExecution> execution =
            UninstallExecution::decode(result.stdoutText.toUtf8(), &error)) {
        // The state changes first, so whoever handles uninstalled() already sees Completed.
        setState(State::completed(*execution));
        Q_EMIT uninstalled();
    } else
        setState(State::failed(Message::text(QStringLiteral("uninstall.error.unreadable_journal"), {error}), plan));
}

void UninstallManager::retry()
{
    if (m_state.kind != Kind::Failed)
        return;
    if (m_state.plan) {
        // executeConfirmed() acts only in Preview, so the kept plan is put back there first. This
        // also repeats the isolation check before the tool is started.
        setState(State::preview(*m_state.plan));
        executeConfirmed();
        return;
    }
    preview();
}

void UninstallManager::resetPreview()
{
    // A running coroutine would set its own result later and undo a reset, so the call is ignored
    // until it ends.
    if (m_state.kind == Kind::Previewing || m_state.kind == Kind::Executing)
        return;
    setState(State::idle());
}

// Each way a run can end becomes a RunResult, so callers test `failure` first and then the exit
// code. It is virtual, so a subclass can supply results without starting a process.
QCoro::Task<UninstallManager::RunResult> UninstallManager::runTool(QStringList arguments)
{
    ProcessRequest request;
    request.program = UpdateMarkerFolder::toolPath();
    request.arguments = arguments;
    request.environment =
        DesktopIsolation::childEnvironment(TerminalEnvironment::sanitized(QProcessEnvironment::systemEnvironment()))
            .toStringList();
    request.timeout = toolLimit;
    // The runner reads both pipes as the tool writes, so neither can fill up.
    auto running = m_runner.start(std::move(request));
    const ProcessResult result = co_await running;
    switch (result.outcome) {
    case ProcessResult::Outcome::FailedToStart:
        // The process layer's reason is English only: the tool is named instead.
        co_return RunResult{-1, {}, {}, Message::text(QStringLiteral("uninstall.error.launch_failed"), {UpdateMarkerFolder::toolPath()})};
    case ProcessResult::Outcome::TimedOut:
    case ProcessResult::Outcome::WentSilent:
    case ProcessResult::Outcome::Stopped:
        co_return RunResult{-1, {}, {}, Message::text(QStringLiteral("uninstall.error.did_not_finish"))};
    case ProcessResult::Outcome::OutputTooLarge:
    case ProcessResult::Outcome::LineTooLong:
        co_return RunResult{-1, {}, {}, Message::text(QStringLiteral("uninstall.error.output_too_large"))};
    case ProcessResult::Outcome::Crashed:
        // No `failure` is set here: the -1 sends callers down their nonzero-status path, where
        // anything the tool wrote to standard error before crashing is shown.
        co_return RunResult{-1, utf8OrEmpty(result.standardOutput), utf8OrEmpty(result.standardError), std::nullopt};
    case ProcessResult::Outcome::Exited: break;
    }
    co_return RunResult{result.exitCode, utf8OrEmpty(result.standardOutput), utf8OrEmpty(result.standardError), std::nullopt};
}
