#pragma once

#include "AwaitingPromptItem.h"

#include <ControlPlaneCore/CancellationToken.h>
#include <TerminalViewerCore/AwaitingPrompt.h>
#include <TerminalViewerCore/LineDiffer.h>
#include <TerminalViewerCore/PaneContentSource.h>
#include <Foundation/LoadState.h>

#include <QCoro/QCoroTask>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

// Polls the text of the one pane a viewer has selected, keeps it as a capped
// transcript (LineDiffer), and publishes what changed, whether the pane has
// loaded, whether capturing works and which prompt the pane awaits. Captures
// come every runningInterval while the pane's agent runs, every idleInterval
// when idle; until a loop's first success they have a 2 s limit and are retried
// every 0.25 s. A failed capture shows as captureHealth Retrying and never as
// an error; a capture that arrives after the selection changed is dropped.
//
// Main thread. One poll loop at a time; stop() ends it (so does destruction).
// The blank rows under the pane's output are left out before diffing, and
// the agent's input box too while hideAgentInputChrome is set; the awaiting
// prompt is read from the raw capture, or, while a prompt source is given,
// from what that source captures of the pane at each poll: the agent prints
// its markers on its screen, and a transcript rendered from the agent's
// history does not hold them.
class PaneContentStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a terminal viewer model")
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY isEmptyChanged)
    Q_PROPERTY(bool hasCaptured READ hasCaptured NOTIFY hasCapturedChanged)
    Q_PROPERTY(LoadState loadState READ loadState NOTIFY loadStateChanged)
    Q_PROPERTY(CaptureHealth captureHealth READ captureHealth NOTIFY captureHealthChanged)
    Q_PROPERTY(AwaitingPromptItem awaitingPrompt READ awaitingPromptItem NOTIFY awaitingPromptChanged)
    Q_PROPERTY(QString selectedPaneId READ selectedPaneIdText NOTIFY selectedPaneIdChanged)
public:
    enum class CaptureHealth { Waiting, Live, Retrying };
    Q_ENUM(CaptureHealth)
    enum class Activity { Running, Idle };
    Q_ENUM(Activity)

    // Waits the given seconds, or less when cancelled.
    using Sleeper = std::function<QCoro::Task<void>(double seconds, CancellationToken cancel)>;
    // A monotonic time in milliseconds.
    using Clock = std::function<qint64()>;
    // Where the prompt is read, asked at every poll; none: from the capture itself.
    using PromptSourceReader = std::function<std::shared_ptr<PaneContentSource>()>;

    static constexpr double firstCaptureTimeout = 2.0;
    static constexpr double firstCaptureRetry = 0.25;
    static constexpr qint64 kickThrottleMs = 150;

    // maxLines is at least 1. Starts nothing.
    PaneContentStore(std::shared_ptr<PaneContentSource> source, qsizetype maxLines, QObject *parent = nullptr);
    ~PaneContentStore() override;

    bool isEmpty() const { return m_isEmpty; }
    bool hasCaptured() const { return m_hasCaptured; }
    const LoadState &loadState() const { return m_loadState; }
    CaptureHealth captureHealth() const { return m_captureHealth; }
    const std::optional<AwaitingPrompt> &awaitingPrompt() const { return m_awaitingPrompt; }
    AwaitingPromptItem awaitingPromptItem() const { return AwaitingPromptItem(m_awaitingPrompt); }
    const std::optional<QString> &selectedPaneId() const { return m_selectedPaneId; }
    QString selectedPaneIdText() const { return m_selectedPaneId.value_or(QString()); }
    const QStringList &lines() const { return m_differ.lines(); }

    double runningInterval() const { return m_runningInterval; }
    void setRunningInterval(double seconds) { m_runningInterval = seconds; }
    double idleInterval() const { return m_idleInterval; }
    void setIdleInterval(double seconds) { m_idleInterval = seconds; }
    bool hideAgentInputChrome() const { return m_hideAgentInputChrome; }
    void setHideAgentInputChrome(bool hide) { m_hideAgentInputChrome = hide; }

    void setPromptSource(PromptSourceReader reader) { m_promptSource = std::move(reader); }

    // For tests: the waits between captures and the clock of the kick throttle.
    void setSleeper(Sleeper sleeper) { m_sleeper = std::move(sleeper); }
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // Another pane (or none): the transcript is reset and polling restarts.
    void select(const std::optional<QString> &paneId);
    Q_INVOKABLE void selectPane(const QString &paneId) { select(paneId.isEmpty() ? std::nullopt : std::optional(paneId)); }
    // Resets and polls again when a pane is selected.
    Q_INVOKABLE void forceRefresh();
    // Re-sends the whole transcript as a replace; resets when it is empty.
    Q_INVOKABLE void resync();
    void setActivity(Activity activity) { m_activity = activity; }
    // Captures at once (at most once per 0.15 s), e.g. right after input.
    Q_INVOKABLE void kickImmediateCapture();
    // Forgets the prompt until the pane's text changes.
    Q_INVOKABLE void clearAwaiting();
    // Ends polling; the selection and the transcript stay.
    Q_INVOKABLE void stop();
    // Polls the selected pane again after stop(), keeping the transcript.
    void resume();

    // What the pane shows now, captured where its prompt is read (the prompt
    // source while one is given); none when the capture fails.
    QCoro::Task<std::optional<QString>> captureShown(QString paneId);

    // Processes one capture (the poll loop's step); the prompt is read from it.
    LineDiffer::Change ingest(const QString &capture);
    // The same, with the prompt read from `shown`, what the pane shows; a
    // prompt capture that failed (none) keeps the prompt as it was.
    LineDiffer::Change ingest(const QString &capture, const std::optional<QString> &shown);

    // Some line holds a character that is not white space.
    static bool linesHaveVisibleContent(const QStringList &lines);

Q_SIGNALS:
    void isEmptyChanged();
    void hasCapturedChanged();
    void loadStateChanged();
    void captureHealthChanged(PaneContentStore::CaptureHealth health);
    // Every append or replace of the transcript.
    void transcriptChanged(const LineDiffer::Change &change);
    void awaitingPromptChanged();
    void selectedPaneIdChanged();

private:
    void resetBufferAndRestartPolling();
    void restartPolling();
    void refreshLoadState();
    void setCaptureHealth(CaptureHealth health);
    void setAwaitingPrompt(const std::optional<AwaitingPrompt> &prompt);
    void setIsEmpty(bool empty);
    double currentInterval() const { return m_activity == Activity::Running ? m_runningInterval : m_idleInterval; }
    // Detects the prompt on `text` unless it is the text last detected on.
    void detectPrompt(const QString &text);
    LineDiffer::Change ingestTranscript(const QString &capture);
    QCoro::Task<> pollLoop(QString paneId, CancellationToken cancel);

    std::shared_ptr<PaneContentSource> m_source;
    LineDiffer m_differ;
    bool m_isEmpty = true;
    bool m_hasCaptured = false;
    LoadState m_loadState = LoadState::loading();
    CaptureHealth m_captureHealth = CaptureHealth::Waiting;
    std::optional<AwaitingPrompt> m_awaitingPrompt;
    double m_runningInterval = 0.35;
    double m_idleInterval = 2.0;
    bool m_hideAgentInputChrome = true;
    std::optional<QString> m_selectedPaneId;
    std::optional<QString> m_lastRawCapture;
    // The text the prompt was last read from.
    std::optional<QString> m_lastPromptText;
    PromptSourceReader m_promptSource;
    Activity m_activity = Activity::Running;
    CancellationToken m_pollCancel;
    std::optional<qint64> m_lastKickAt;
    Sleeper m_sleeper;
    Clock m_clock;
};
