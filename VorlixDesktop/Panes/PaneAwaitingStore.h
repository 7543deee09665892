#pragma once

#include "AwaitingPromptItem.h"

#include <ControlPlaneCore/CancellationToken.h>
#include <TerminalViewerCore/AwaitingPrompt.h>
#include <TerminalViewerCore/PaneContentSource.h>

#include <QCoro/QCoroTask>

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

// Watches every pane of the roster for prompts that await the user: captures
// each pane in turn, runs the awaiting detector on the captures off the main
// thread, and publishes the set of awaiting panes with the prompt of each. A
// pane whose capture fails keeps its last known state; only a successful
// capture without a marker clears it. Passes are max(pollInterval, 0.125 s ×
// panes) apart; with no panes there is no pass: the loop sleeps until a roster
// brings panes, so an empty roster wakes nothing.
//
// A pane the roster reports quiet (no output lately) whose last capture was
// taken while it already was quiet shows what that capture showed: a pass
// reuses its outcome instead of asking the daemon again. Any roster that does
// not report the pane quiet (output, or no activity reported) makes the next
// pass capture it, so a roster of idle panes costs the daemon nothing per pass.
//
// Main thread. One poll loop at a time; stop() ends it (so does destruction),
// the published state stays.
class PaneAwaitingStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a terminal viewer model")
    // The awaiting panes in roster order.
    Q_PROPERTY(QStringList awaitingPaneIds READ awaitingPaneIdList NOTIFY awaitingPaneIdsChanged)
public:
    using Sleeper = std::function<QCoro::Task<void>(double seconds, CancellationToken cancel)>;

    static constexpr double perPaneInterval = 0.125;
    // The longest sleep of a loop without panes before it looks again.
    static constexpr double emptyRosterWait = 3600;

    explicit PaneAwaitingStore(std::shared_ptr<PaneContentSource> source, QObject *parent = nullptr);
    ~PaneAwaitingStore() override;

    const QSet<QString> &awaitingPaneIds() const { return m_awaitingPaneIds; }
    QStringList awaitingPaneIdList() const;
    const QHash<QString, AwaitingPrompt> &prompts() const { return m_prompts; }
    Q_INVOKABLE bool isAwaiting(const QString &paneId) const { return m_awaitingPaneIds.contains(paneId); }
    Q_INVOKABLE AwaitingPromptItem promptFor(const QString &paneId) const;

    double pollInterval() const { return m_pollInterval; }
    void setPollInterval(double seconds) { m_pollInterval = seconds; }
    // For tests: the waits between passes.
    void setSleeper(Sleeper sleeper) { m_sleeper = std::move(sleeper); }

    // The panes of the next pass; forgets prompts of panes no longer listed.
    // `quietPaneIds`: the ones the roster reports without recent output.
    void setPaneIds(const QStringList &paneIds, const QSet<QString> &quietPaneIds = {});
    void start();
    void stop();
    bool isPolling() const { return m_polling; }

    // The wait after a pass over `paneCount` panes.
    static double passWait(double pollInterval, qsizetype paneCount);

    // One capture's outcome: a prompt, nothing (no marker), or keep (the capture failed).
    struct Outcome {
        QString paneId;
        enum class Kind { Awaiting, Keep, NotAwaiting } kind = Kind::Keep;
        std::optional<AwaitingPrompt> prompt;
    };
    static QList<Outcome> detect(const QList<std::pair<QString, std::optional<QString>>> &captures);
    // Applies outcomes in order and publishes (also when there are none).
    void apply(const QList<Outcome> &outcomes);

Q_SIGNALS:
    // On every publish, also when the set is unchanged.
    void awaitingPaneIdsChanged();
    // When the set of awaiting panes changed.
    void awaitingSetChanged(const QSet<QString> &paneIds);

private:
    void publish();
    QCoro::Task<> pollLoop(CancellationToken cancel);

    std::shared_ptr<PaneContentSource> m_source;
    QSet<QString> m_awaitingPaneIds;
    QHash<QString, AwaitingPrompt> m_prompts;
    QHash<QString, AwaitingPrompt> m_lastKnown;
    QStringList m_paneIds;
    // Per pane: how many rosters did not report it quiet (the count a capture
    // started at tells whether the pane may have changed since), and whether
    // its last capture still shows it.
    struct Freshness {
        quint64 unquietRosters = 0;
        bool captureCurrent = false;
    };
    QHash<QString, Freshness> m_freshness;
    QSet<QString> m_quietPaneIds;
    double m_pollInterval = 1.5;
    bool m_polling = false;
    CancellationToken m_pollCancel;
    // Cancelled when a roster brings panes: ends the loop's wait for them.
    CancellationToken m_panesArrived;
    Sleeper m_sleeper;
    // Where detection runs: one low-priority thread, off the main thread.
    QThreadPool m_detectors;
};
