/*
 * Follows one selected pane with a coroutine that captures its text, processes it, sleeps and
 * starts over. Selecting, refreshing, kicking and resuming all lead to restartPolling, which
 * cancels the running loop's token and hands a new one to the next loop. Each capture passes
 * through ingest, which updates health, prompt, transcript and load state, and the setters signal
 * just real changes. A connected slot may delete the store or select another pane during any of
 * these signals, which is why QPointer and token checks sit between the steps.
 */
#include "PaneContentStore.h"

#include <ControlPlaneCore/ControlPlaneClient.h>
#include <ControlPlaneCore/OperationCancelled.h>
#include <TerminalViewerCore/AgentInputChrome.h>
#include <TerminalViewerCore/AwaitingDetector.h>
#include <TerminalViewerCore/ScreenCapture.h>

#include <QPointer>

#include <chrono>

namespace {

qint64 monotonicMs()
{
    // The steady clock does not jump when the system time is changed, so the difference of two
    // readings is real elapsed time for the kick throttle.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

PaneContentStore::PaneContentStore(std::shared_ptr<PaneContentSource> source, qsizetype maxLines, QObject *parent)
    : QObject(parent), m_source(std::move(source)), m_differ(maxLines), m_sleeper(&ControlPlaneClient::sleep),
      m_clock(&monotonicMs)
{
}

PaneContentStore::~PaneContentStore()
{
    m_pollCancel.cancel();
}

bool PaneContentStore::linesHaveVisibleContent(const QStringList &lines)
{
    for (const QString &line : lines) {
        for (const QChar c : line) {
            if (!c.isSpace())
                return true;
        }
    }
    return false;
}

void PaneContentStore::select(const std::optional<QString> &paneId)
{
    // Selecting the same pane again keeps its transcript and leaves the loop running; forceRefresh
    // is the way to start that pane over.
    if (paneId == m_selectedPaneId)
        return;
    m_selectedPaneId = paneId;
    // Emitted before the reset, so a slot still finds the previous pane's lines and prompt here.
    Q_EMIT selectedPaneIdChanged();
    resetBufferAndRestartPolling();
}

void PaneContentStore::forceRefresh()
{
    if (m_selectedPaneId)
        resetBufferAndRestartPolling();
}

void PaneContentStore::resync()
{
    // A filled transcript is sent again from memory and the poll loop goes on undisturbed. An
    // empty one has nothing to send, so a fresh start is made instead.
    if (!m_differ.lines().isEmpty()) {
        Q_EMIT transcriptChanged(LineDiffer::Change::replace(m_differ.lines()));
        return;
    }
    if (m_selectedPaneId)
        resetBufferAndRestartPolling();
}

void PaneContentStore::kickImmediateCapture()
{
    if (!m_selectedPaneId)
        return;
    const qint64 now = m_clock();
    // After a kick at 1000 ms, one at 1100 ms is dropped and one at 1150 ms goes through. A
    // dropped kick does not move m_lastKickAt, so a steady stream of kicks still gets one through
    // about every 150 ms.
    if (m_lastKickAt && now - *m_lastKickAt < kickThrottleMs)
        return;
    m_lastKickAt = now;
    restartPolling();
}

void PaneContentStore::clearAwaiting()
{
    setAwaitingPrompt(std::nullopt);
}

void PaneContentStore::stop()
{
    m_pollCancel.cancel();
    m_pollCancel = CancellationToken();
}

void PaneContentStore::resume()
{
    restartPolling();
}

void PaneContentStore::resetBufferAndRestartPolling()
{
    QPointer<PaneContentStore> self(this);
    m_differ.reset();
    // Without forgetting both texts, a first capture equal to the last one would count as
    // unchanged, and the emptied transcript and prompt would not be filled again.
    m_lastRawCapture.reset();
    m_lastPromptText.reset();
    setIsEmpty(true);
    if (m_hasCaptured) {
        m_hasCaptured = false;
        Q_EMIT hasCapturedChanged();
    }
    refreshLoadState();
    if (self)
        setCaptureHealth(CaptureHealth::Waiting);
    if (self)
        setAwaitingPrompt(std::nullopt);
    if (self)
        Q_EMIT transcriptChanged(LineDiffer::Change::replace({}));
    if (self)
        restartPolling();
}

void PaneContentStore::restartPolling()
{
    m_pollCancel.cancel();
    // The old loop keeps the cancelled token. A new loop needs its own, as it would otherwise end
    // before its first capture.
    m_pollCancel = CancellationToken();
    // The task is dropped on purpose: a QCoro task starts at once and runs on detached, so the
    // token is the store's handle for ending it.
    if (m_selectedPaneId)
        pollLoop(*m_selectedPaneId, m_pollCancel);
}

void PaneContentStore::refreshLoadState()
{
    // Visible text decides first. Without it, a pane already captured is empty, for example when
    // its capture holds just spaces, and a pane not yet captured is still loading.
    const LoadState state = linesHaveVisibleContent(m_differ.lines()) ? LoadState::loaded()
                            : m_hasCaptured                           ? LoadState::empty()
                                                                      : LoadState::loading();
    if (state == m_loadState)
        return;
    m_loadState = state;
    Q_EMIT loadStateChanged();
}

void PaneContentStore::setCaptureHealth(CaptureHealth health)
{
    if (health == m_captureHealth)
        return;
    m_captureHealth = health;
    Q_EMIT captureHealthChanged(health);
}

void PaneContentStore::setAwaitingPrompt(const std::optional<AwaitingPrompt> &prompt)
{
    if (prompt == m_awaitingPrompt)
        return;
    m_awaitingPrompt = prompt;
    Q_EMIT awaitingPromptChanged();
}

void PaneContentStore::setIsEmpty(bool empty)
{
    if (empty == m_isEmpty)
        return;
    m_isEmpty = empty;
    Q_EMIT isEmptyChanged();
}

void PaneContentStore::detectPrompt(const QString &text)
{
    // An unchanged text is not read again: a prompt cleared by an answer
    // stays cleared until the pane's text changes.
    if (m_lastPromptText == text)
        return;
    m_lastPromptText = text;
    setAwaitingPrompt(AwaitingDetector::detect(text));
}

LineDiffer::Change PaneContentStore::ingest(const QString &capture)
{
    QPointer<PaneContentStore> self(this);
    setCaptureHealth(CaptureHealth::Live);
    if (self && !m_hasCaptured) {
        m_hasCaptured = true;
        Q_EMIT hasCapturedChanged();
    }
    if (!self)
        return LineDiffer::Change::none();
    // Health was set to Live above, so a pane that recovers with the same text leaves Retrying;
    // just the prompt detection and the diff are skipped.
    if (m_lastRawCapture == capture) {
        refreshLoadState();
        return LineDiffer::Change::none();
    }
    detectPrompt(capture);
    if (!self)
        return LineDiffer::Change::none();
    return ingestTranscript(capture);
}

LineDiffer::Change PaneContentStore::ingest(const QString &capture, const std::optional<QString> &shown)
{
    QPointer<PaneContentStore> self(this);
    // Comes before the comparison of captures because the screen may show a new prompt while the
    // transcript text stays the same.
    if (shown)
        detectPrompt(*shown);
    if (!self)
        return LineDiffer::Change::none();
    setCaptureHealth(CaptureHealth::Live);
    if (self && !m_hasCaptured) {
        m_hasCaptured = true;
        Q_EMIT hasCapturedChanged();
    }
    if (!self)
        return LineDiffer::Change::none();
    if (m_lastRawCapture == capture) {
        refreshLoadState();
        return LineDiffer::Change::none();
    }
    return ingestTranscript(capture);
}

LineDiffer::Change PaneContentStore::ingestTranscript(const QString &capture)
{
    QPointer<PaneContentStore> self(this);
    // The capture is remembered as it came, before anything is stripped. A change of
    // hideAgentInputChrome therefore shows once the pane's text changes or the buffer is reset.
    m_lastRawCapture = capture;
    // The screen's blank rows under the output are no part of it: kept, they
    // would push the output off a canvas that follows the end.
    const QString text
        = ScreenCapture::withoutBlankRowsBelow(m_hideAgentInputChrome ? AgentInputChrome::stripped(capture) : capture);
    LineDiffer::Change change = m_differ.apply(text);
    if (change.kind != LineDiffer::Change::Kind::None) {
        setIsEmpty(m_differ.lines().isEmpty());
        if (self)
            Q_EMIT transcriptChanged(change);
    }
    if (self)
        refreshLoadState();
    return change;
}

QCoro::Task<std::optional<QString>> PaneContentStore::captureShown(QString paneId)
{
    const std::shared_ptr<PaneContentSource> promptSource = m_promptSource ? m_promptSource() : nullptr;
    // Held by the task: the source outlives the store while the capture is under way.
    const std::shared_ptr<PaneContentSource> source = promptSource ? promptSource : m_source;
    try {
        QCoro::Task<QString> capturing = source->captureContent(paneId, firstCaptureTimeout);
        co_return co_await capturing;
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<> PaneContentStore::pollLoop(QString paneId, CancellationToken cancel)
{
    QPointer<PaneContentStore> self(this);
    // Held by the loop: the source outlives the store while a capture is under way.
    const std::shared_ptr<PaneContentSource> source = m_source;
    // Sleeper and reader are copied once per loop, so replacing either takes effect with the next
    // loop. The copied reader itself is asked again at each poll.
    const Sleeper sleeper = m_sleeper;
    const PromptSourceReader promptSourceReader = m_promptSource;
    bool captured = false;
    while (!cancel.isCancelled()) {
        const bool hadCaptured = captured;
        const std::optional<double> timeout = hadCaptured ? std::nullopt : std::optional<double>(firstCaptureTimeout);
        std::optional<QString> text;
        bool cancelledByCapture = false;
        try {
            QCoro::Task<QString> capturing = source->captureContent(paneId, timeout);
            text = co_await capturing;
        } catch (const OperationCancelled &) {
            cancelledByCapture = true;
        } catch (...) {
            // Shown as capture health; polling goes on.
        }
        // Anything may have happened during the await. The self check must come before the member
        // access, and the pane check drops text captured for a pane no longer selected.
        if (cancelledByCapture || cancel.isCancelled() || !self || self->m_selectedPaneId != paneId)
            co_return;
        // What the pane shows, for its prompt, when the transcript comes from elsewhere.
        const std::shared_ptr<PaneContentSource> promptSource = text && promptSourceReader ? promptSourceReader() : nullptr;
        std::optional<QString> shown;
        if (promptSource) {
            try {
                QCoro::Task<QString> capturing = promptSource->captureContent(paneId, timeout);
                shown = co_await capturing;
            } catch (const OperationCancelled &) {
                cancelledByCapture = true;
            } catch (...) {
                // The prompt stays as it was.
            }
            if (cancelledByCapture || cancel.isCancelled() || !self || self->m_selectedPaneId != paneId)
                co_return;
        }
        double wait = 0;
        if (text) {
            if (promptSource)
                self->ingest(*text, shown);
            else
                self->ingest(*text);
            // A slot that selected another pane during ingest has already started a new loop, so
            // this one must end instead of polling beside it.
            if (!self || cancel.isCancelled())
                co_return;
            captured = true;
            wait = self->currentInterval();
        } else {
            self->setCaptureHealth(CaptureHealth::Retrying);
            if (!self || cancel.isCancelled())
                co_return;
            // A loop with no success yet retries after 0.25 s. Once it has captured, a failure
            // waits the normal interval, by default 0.35 s when running and 2 s when idle.
            wait = hadCaptured ? self->currentInterval() : firstCaptureRetry;
        }
        QCoro::Task<void> waiting = sleeper(wait, cancel);
        co_await waiting;
    }
}
