/*
 * Runs the daemon's tool as a child process, judges how the run ended, decodes its JSON and words
 * the figures for the page. A load goes through load(), the run() coroutine and setLoadState(); a
 * report that decodes then goes to setSummary(). The value getters compute from m_summary and
 * m_statistics at each read, so those two must be replaced together and before summaryChanged is
 * sent.
 */
#include "ActivityStore.h"

#include "ActivityLoadClassifier.h"

#include <Foundation/LanguageManager.h>
#include <Platform/ProcessRunner.h>
#include <Supervision/DaemonTool.h>

#include <QCoroFuture>
#include <QFileInfo>
#include <QPointer>
#include <QStringDecoder>

namespace {

// Standard error as text: none when it is not valid UTF-8.
QString strictUtf8(const QByteArray &bytes)
{
    // Storing the result as a QString matters: decode() returns a lazy object, and the bytes are
    // converted only on that assignment. With `auto`, hasError() would be asked before any byte
    // had been read.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

} // namespace

ActivityStore::ActivityStore(ProcessRunner &runner, QString toolPath, QObject *parent,
                             std::chrono::milliseconds timeLimit)
    : QObject(parent), m_runner(runner), m_toolPath(std::move(toolPath)), m_timeLimit(timeLimit)
{
    m_agentMix = new AgentMixModel(this);
    m_chart = new ActiveTimeChartModel(this);
    // The summary's texts, the chart's and the mix's labels and a notice or
    // failure already shown are worded when read: announced again, they
    // follow a language switch.
    LanguageManager::follow(this, [this] {
        Q_EMIT summaryChanged();
        m_chart->refreshAll();
        m_agentMix->refreshAll();
        if (m_loadState.isUnavailable() || m_loadState.isFailed())
            Q_EMIT loadStateChanged();
    });
}

void ActivityStore::setLoadState(const LoadState &state)
{
    // A second load during a run sets the loading state again; this test keeps that silent.
    if (m_loadState == state)
        return;
    m_loadState = state;
    Q_EMIT loadStateChanged();
}

bool ActivityStore::commandUnavailable() const
{
    // Two notices lead to the unavailable state, so the key has to be compared too: a missing tool
    // carries daemonNotInstalledKey and gives false here.
    return m_loadState.isUnavailable()
           && m_loadState.noticeKey() == QLatin1String(ActivityLoadClassifier::commandUnavailableKey);
}

void ActivityStore::setSummary(const ActivitySummary &summary)
{
    // Both child models are filled before the signal, so a handler that reads the chart or the mix
    // finds the same report as in the getters.
    m_summary = summary;
    m_statistics = ActivityStatistics::of(summary);
    m_agentMix->setMix(m_statistics.weekMixByKind);
    m_chart->setDays(summary.last14Days);
    Q_EMIT summaryChanged();
}

void ActivityStore::load()
{
    // Path and existence are checked at each load, so a tool installed later is found by the next
    // one. A missing tool returns without touching m_running: a run already under way still
    // finishes and publishes its own outcome.
    const QString tool = m_toolPath.isEmpty() ? DaemonTool::binaryPath() : m_toolPath;
    if (!QFileInfo::exists(tool)) {
        setLoadState(LoadState::unavailable(QLatin1String(ActivityLoadClassifier::daemonNotInstalledKey)));
        return;
    }
    setLoadState(LoadState::loading());
    // One run at a time: its outcome answers this load too.
    if (m_running)
        return;
    // Set before the call because the coroutine starts at once and may finish inside it; set
    // afterwards, the flag could stay true and block every later load.
    m_running = true;
    run(tool);
}

// The path is taken by value so that the coroutine keeps its own copy: load() returns at the first
// suspension and its local string is gone by then.
QCoro::Task<> ActivityStore::run(QString tool)
{
    // The store can be destroyed while the run is awaited. The pointer is tested right after the
    // wait, before any member is touched.
    QPointer<ActivityStore> self(this);
    ProcessRequest request;
    request.program = tool;
    request.arguments = {QStringLiteral("activity"), QStringLiteral("summary")};
    request.environment = DaemonTool::environment();
    request.timeout = m_timeLimit;
    // On the runner's own threads: closing the runner stops the child and waits for the run.
    const ProcessResult result = co_await m_runner.start(std::move(request));
    if (!self)
        co_return;
    // Cleared before the outcome is announced, so a handler of loadStateChanged that calls load()
    // starts a new run instead of being turned away.
    m_running = false;

    std::optional<ActivitySummary> summary;
    LoadState state;
    switch (result.outcome) {
    case ProcessResult::Outcome::FailedToStart:
    case ProcessResult::Outcome::WentSilent:
    case ProcessResult::Outcome::OutputTooLarge:
    case ProcessResult::Outcome::LineTooLong:
    case ProcessResult::Outcome::Stopped:
        // None of these outcomes is judged by exit code or output; the runner's error text fills
        // the message.
        state = LoadState::failed(QStringLiteral("taskboard.activity.failed_to_run"), {result.errorText});
        break;
    case ProcessResult::Outcome::TimedOut:
        // The limit is worded in seconds: 20000 ms gives "20" and 1500 ms gives "1.5", which an
        // integer division would cut to 1.
        state = LoadState::failed(QStringLiteral("taskboard.activity.timed_out"),
                                  {QString::number(double(m_timeLimit.count()) / 1000.0)});
        break;
    case ProcessResult::Outcome::Exited:
    case ProcessResult::Outcome::Crashed:
        // A crash takes the same path as a normal exit: the classifier decides from the exit code
        // and both outputs. Standard output is decoded only when it answers loaded.
        state = ActivityLoadClassifier::classify(result.exitCode, result.standardOutput, strictUtf8(result.standardError));
        if (state.isLoaded())
            summary = ActivitySummary::decode(result.standardOutput);
        break;
    }
    // Handlers of loadStateChanged still read the previous figures, since the new ones follow with
    // summaryChanged. On a failure `summary` is empty and the old report stays.
    setLoadState(state);
    if (summary)
        setSummary(*summary);
}

QString ActivityStore::todayValue() const
{
    return ActivityStatistics::formatDuration(m_summary.today.totalActiveMs);
}

QString ActivityStore::todaySubtitle() const
{
    return ActivityStatistics::sessionsPhrase(m_summary.today.sessions);
}

QString ActivityStore::weekValue() const
{
    return ActivityStatistics::formatDuration(m_statistics.weekActiveMs);
}

QString ActivityStore::weekSubtitle() const
{
    return ActivityStatistics::sessionsPhrase(m_statistics.weekSessions);
}

QString ActivityStore::panesValue() const
{
    return QString::number(m_statistics.weekPanes);
}

QString ActivityStore::crewSpawnsValue() const
{
    return QString::number(m_statistics.weekCrewSpawns);
}

QString ActivityStore::uptimeValue() const
{
    return LanguageManager::text(QStringLiteral("taskboard.activity.percent"), {QString::number(m_statistics.weekUptimePct)});
}

QString ActivityStore::topFeature() const
{
    // The list is tested first because constFirst() must not be called on an empty one.
    return m_statistics.weekTopFeatures.isEmpty() ? QString() : featureName(m_statistics.weekTopFeatures.constFirst().first);
}

QString ActivityStore::featureName(const QString &feature)
{
    // A feature is recorded by the daemon's command name; one the app has no
    // name for is shown as the daemon wrote it.
    const QString key = QStringLiteral("taskboard.activity.feature.") + feature;
    // Getting the key back is taken to mean that there is no text for it: for "foo", the answer
    // "taskboard.activity.feature.foo" makes the result plain "foo".
    const QString name = LanguageManager::text(key);
    return name == key ? feature : name;
}
