/*
 * Runs the command-line tool to measure storage and to clean it up, and turns each run's result
 * into state with change signals. A scan and a clean-up are coroutines that share one busy flag,
 * so a new one is refused while another is under way. A successful clean-up ends with a second
 * measurement through the same refresh() that a scan uses. Since the manager can be destroyed
 * during a wait, each coroutine checks a QPointer before it touches members again.
 */
#include "StorageManager.h"

#include "StorageScanReader.h"

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/VorlixIdentity.h>
#include <Foundation/LanguageManager.h>
#include <Foundation/QmlStores.h>

#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace {

QString seconds(std::chrono::milliseconds limit)
{
    // Whole seconds, rounded down: 90500 ms gives "90".
    return QString::number(std::chrono::duration_cast<std::chrono::seconds>(limit).count());
}

QString megabytes(qsizetype bytes)
{
    // Rounded down but at least 1, so that a small cap does not read as 0: 512 KiB gives "1", 2.5
    // MiB gives "2".
    return QString::number(std::max<qsizetype>(1, bytes / (1024 * 1024)));
}

QString kilobytes(qsizetype bytes)
{
    return QString::number(std::max<qsizetype>(1, bytes / 1024));
}

} // namespace

StorageManager::StorageManager(ProcessRunner &runner, Options options, QObject *parent)
    : QObject(parent), m_runner(runner), m_options(options)
{
    // A failure already shown is worded again in the new language.
    LanguageManager::follow(this, [this] {
        if (m_loadState.isFailed())
            Q_EMIT loadStateChanged();
        if (!m_clearOutcome.isNone())
            Q_EMIT clearStateChanged();
    });
}

StorageManager::~StorageManager()
{
    // Each run was handed this flag, so one still going learns here that it should end.
    m_stop->store(true);
}

StorageManager *StorageManager::create(QQmlEngine *engine, QJSEngine *)
{
    return QmlStores::take<StorageManager>(engine);
}

QString StorageManager::toolPath()
{
    return VorlixIdentity::resolveHome() + QStringLiteral("/bin/vorlix");
}

void StorageManager::startScan()
{
    if (m_loadState.isLoading() || m_busy)
        return;
    // The start time and the emptied progress are in place before the loading state is announced.
    // That state must be set before scan(), because refresh() reads it to decide whether progress
    // is shown.
    m_scanStartedAt = QDateTime::currentDateTimeUtc();
    m_scanCurrentItem.reset();
    m_scanCompleted.clear();
    setLoad(LoadState::loading());
    Q_EMIT scanProgressChanged();
    scan();
}

void StorageManager::clearCache()
{
    // The two flags end at different times: m_clearRunning when the clean-up has its outcome,
    // m_busy only after the measurement that follows.
    if (m_clearRunning || m_busy)
        return;
    // Marked as running first, because clean() can refuse at once and then replaces this with its
    // failure.
    setClear(true, ClearKind::Cache);
    clean(ClearKind::Cache, {QStringLiteral("clean")});
}

void StorageManager::deepClean()
{
    if (m_clearRunning || m_busy)
        return;
    setClear(true, ClearKind::Deep);
    clean(ClearKind::Deep, {QStringLiteral("clean"), QStringLiteral("--deep"), QStringLiteral("--yes")});
}

void StorageManager::dismissResult()
{
    // During a run there is no result to dismiss, and the call below would mark the clean-up as no
    // longer running.
    if (!m_clearRunning)
        setClear(false, m_clearKind);
}

// Holds the busy flag around refresh(), which leaves the flag alone because clean() calls it with
// the flag already set.
QCoro::Task<> StorageManager::scan()
{
    QPointer<StorageManager> self(this);
    setBusy(true);
    co_await refresh();
    if (self)
        setBusy(false);
}

QCoro::Task<> StorageManager::refresh()
{
    QPointer<StorageManager> self(this);
    const QString tool = toolPath();
    if (!QFileInfo::exists(tool)) {
        setLoad(LoadState::failed(QStringLiteral("storage.error.no_tool"), {tool}));
        clearScanProgress();
        co_return;
    }
    // Progress shows only for a scan the user started; the quiet one after a
    // clean-up keeps the breakdown on screen (one run at a time, so this
    // holds for the whole run).
    const bool showsProgress = m_loadState.isLoading();
    auto running = StorageToolRun::run(
        m_runner, tool, {QStringLiteral("clean"), QStringLiteral("--json"), QStringLiteral("--progress")},
        limits(std::chrono::milliseconds(0), m_options.scanLimit), m_stop, this,
        [this](const StorageToolOutput::Progress &progress) { showProgress(progress); });
    const StorageToolRun::Result result = co_await running;
    if (!self)
        co_return;
    // Checked before the exit code, so a run that was cut short is reported by the limit it hit.
    if (result.endedBy != StorageToolRun::Limit::None) {
        const auto [key, values] = endedNotice(result.endedBy);
        setLoad(LoadState::failed(key, values));
    } else if (result.exitCode != 0) {
        // The tool's own words, else the app's.
        std::optional<QString> said = StorageScanReader::firstLine(result.standardError);
        if (!said)
            said = result.output.firstLine();
        setLoad(said ? LoadState::failedSaying(*said) : LoadState::failed(QStringLiteral("storage.error.scan_failed")));
    } else {
        // A scan with progress looks for the breakdown among the output lines first and falls back
        // to the final one; the quiet scan goes straight to the final one.
        std::optional<StorageBreakdown> breakdown = showsProgress ? result.output.lineBreakdown() : std::nullopt;
        if (!breakdown)
            breakdown = result.output.finalBreakdown();
        if (breakdown) {
            // Set before the loaded state is announced, so whoever reacts to it reads the new
            // time. A failed scan leaves the earlier time standing.
            m_lastScanCompletedAt = QDateTime::currentDateTimeUtc();
            setLoad(LoadState::loaded(), breakdown);
            Q_EMIT lastScanCompletedAtChanged();
        } else {
            setLoad(LoadState::failed(QStringLiteral("storage.error.unparsed")));
        }
    }
    // Comes after the state has left loading, so showProgress() drops any later report instead of
    // filling the progress again.
    clearScanProgress();
}

QCoro::Task<> StorageManager::clean(ClearKind kind, QStringList arguments)
{
    QPointer<StorageManager> self(this);
    // An isolated instance keeps its hands off: the deep clean deletes for good.
    if (!DesktopIsolation::permitsDaemonCommand(arguments)) {
        // Refused before the busy flag is set, so this path only has to end the running state.
        setClear(false, kind, ActionOutcome::failed(QStringLiteral("storage.error.deep_clean_isolated")));
        co_return;
    }
    setBusy(true);
    auto running = StorageToolRun::run(m_runner, toolPath(), arguments,
                                       limits(m_options.cleanIdleLimit, m_options.cleanCeiling), m_stop);
    const StorageToolRun::Result result = co_await running;
    if (!self)
        co_return;
    if (result.exitCode == 0 && result.endedBy == StorageToolRun::Limit::None) {
        const std::optional<QString> freed = result.output.freedSummary();
        // The outcome shows at once, while the busy flag stays set until the new measurement ends.
        // If that measurement fails, the load state says so and this outcome remains.
        setClear(false, kind, freed ? ActionOutcome::said(*freed) : ActionOutcome::done(QStringLiteral("storage.clean.done")));
        // Measured again without the progress view: the breakdown stays on screen.
        co_await refresh();
        if (self)
            setBusy(false);
        co_return;
    }
    ActionOutcome outcome;
    // Idle and Total are worded here because endedNotice() would name the scan's limit, not those
    // of the clean-up.
    if (result.endedBy == StorageToolRun::Limit::Idle) {
        outcome = ActionOutcome::failed(QStringLiteral("storage.error.clean_stalled"), {seconds(m_options.cleanIdleLimit)});
    } else if (result.endedBy == StorageToolRun::Limit::Total) {
        outcome = ActionOutcome::failed(QStringLiteral("storage.error.clean_ceiling"),
            {QString::number(std::chrono::duration_cast<std::chrono::minutes>(m_options.cleanCeiling).count())});
    } else if (result.endedBy != StorageToolRun::Limit::None) {
        const auto [key, values] = endedNotice(result.endedBy);
        outcome = ActionOutcome::failed(key, values);
    } else {
        // Standard error is asked first, then the normal output; the app's own text is used only
        // if both are without a line.
        std::optional<QString> said = StorageScanReader::firstLine(result.standardError);
        if (!said)
            said = result.output.firstLine();
        // The tool's own words, shown as they stand.
        outcome = said ? ActionOutcome::failed(QStringLiteral("load_state.own_words"), {*said})
                       : ActionOutcome::failed(QStringLiteral("storage.error.clean_failed"));
    }
    setClear(false, kind, outcome);
    setBusy(false);
}

// Only the two times differ between callers; the caps on output and line length are the same for
// scans and clean-ups.
StorageToolRun::Limits StorageManager::limits(std::chrono::milliseconds idle, std::chrono::milliseconds total) const
{
    StorageToolRun::Limits limits;
    limits.idle = idle;
    limits.total = total;
    limits.outputCap = m_options.outputCap;
    limits.lineCap = m_options.lineCap;
    return limits;
}

std::pair<QString, QVariantList> StorageManager::endedNotice(StorageToolRun::Limit limit) const
{
    switch (limit) {
    case StorageToolRun::Limit::Output: return {QStringLiteral("storage.error.output_too_large"), {megabytes(m_options.outputCap)}};
    case StorageToolRun::Limit::Line: return {QStringLiteral("storage.error.line_too_long"), {kilobytes(m_options.lineCap)}};
    case StorageToolRun::Limit::Total:
    case StorageToolRun::Limit::Idle:
    case StorageToolRun::Limit::Stopped:
    case StorageToolRun::Limit::None: break;
    }
    // Whatever is not a size cap ends up here and is worded with the scan's time limit.
    return {QStringLiteral("storage.error.timed_out"), {seconds(m_options.scanLimit)}};
}

void StorageManager::showProgress(const StorageToolOutput::Progress &progress)
{
    // Progress is for the scan the user started, while it runs.
    if (!m_loadState.isLoading())
        return;
    // A report equal to the last one is dropped, so the signal fires only when something on screen
    // changes.
    if (progress.currentItem == m_scanCurrentItem && progress.completed == m_scanCompleted)
        return;
    m_scanCurrentItem = progress.currentItem;
    m_scanCompleted = progress.completed;
    Q_EMIT scanProgressChanged();
}

void StorageManager::clearScanProgress()
{
    m_scanStartedAt = QDateTime();
    m_scanCurrentItem.reset();
    m_scanCompleted.clear();
    Q_EMIT scanProgressChanged();
}

// State and breakdown are replaced together before the one signal, so nobody sees a new state
// beside an old breakdown. Passing no breakdown drops the one held.
void StorageManager::setLoad(const LoadState &state, std::optional<StorageBreakdown> breakdown)
{
    if (state == m_loadState && breakdown == m_breakdown)
        return;
    m_loadState = state;
    m_breakdown = std::move(breakdown);
    Q_EMIT loadStateChanged();
}

StorageManager::ClearState StorageManager::clearState() const
{
    // Running is asked first, so an outcome counts only once the run is over.
    if (m_clearRunning)
        return ClearState::Running;
    if (m_clearOutcome.isNone())
        return ClearState::Idle;
    return m_clearOutcome.isFailed() ? ClearState::Failed : ClearState::Done;
}

void StorageManager::setClear(bool running, ClearKind kind, const ActionOutcome &outcome)
{
    // Nothing is announced unless the running flag, the kind or the outcome differs.
    if (running == m_clearRunning && kind == m_clearKind && outcome == m_clearOutcome)
        return;
    m_clearRunning = running;
    m_clearKind = kind;
    m_clearOutcome = outcome;
    Q_EMIT clearStateChanged();
}

void StorageManager::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}
