#pragma once

#include "GenerationGuardedListener.h"
#include "TerminalAttachEnvironment.h"
#include "TerminalAttachLadder.h"
#include "TerminalHistoryPager.h"
#include "TerminalTakeover.h"

#include <LiveTerminalCore/MacRealTermState.h>
#include <LiveTerminalCore/MacTerminalExpandGeometry.h>
#include <LiveTerminalCore/TerminalModeEnterLatch.h>
#include <LiveTerminalCore/TerminalOpenSample.h>
#include <LiveTerminalCore/TerminalProtocol.h>
#include <LiveTerminalCore/TerminalTransportClient.h>

#include <QCoroTask>

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class MacRealTerminalActions;
class MacTakeoverControlBridge;
class TerminalPageProbe;

// The lasting, non-visual state of one terminal view: it opens each attach
// of the pane (measured against the page, explicit or as a mirror), gates
// every transport callback by attach generation, keeps the geometry and mode
// the peer confirmed and samples the open's latency. It wires the three
// collaborators that do the rest: the attach ladder (local daemon, retries
// and self-heal, relay), the history pager (hard-wrap join, older pages) and
// the takeover between devices.
//
// Every new attach, a pause and teardown start a new attach generation: what
// the previous attach still had in flight (a page measurement, a local retry,
// a daemon self-heal, a relay fetch, a history join) then comes to nothing.
// A paused view attaches nothing until it is active again. A view whose page
// still loads attaches at once when a page measured its size before (the
// frames wait in the page's queue), else when its page has loaded.
//
// The terminal page is not here: the view binds to the signals below (each
// one page call) and to `state`, and feeds page events back through the
// slots. Everything runs on the GUI thread, frames in arrival order; only
// the hard-wrap join of a history stream runs on a worker thread, and the
// frames that arrive meanwhile wait for its result.
class MacRealTerminalWebViewCoordinator : public QObject, private TerminalAttachTarget {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the terminal view")
    Q_PROPERTY(MacRealTermState state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool attached READ attached NOTIFY attachedChanged)
    Q_PROPERTY(qint64 attachGeneration READ attachGeneration NOTIFY attachGenerationChanged)
    Q_PROPERTY(bool holdMirrorAfterDisplacement READ holdMirrorAfterDisplacement NOTIFY takeoverStateChanged)
    Q_PROPERTY(bool expandWidth READ expandWidth NOTIFY takeoverStateChanged)
    Q_PROPERTY(QString lastConfirmedMode READ lastConfirmedMode NOTIFY lastConfirmedModeChanged)

public:
    struct Config {
        QString paneId;
        std::optional<int64_t> daemonId;  // absent: a pane of this Mac
        double fontSize = 13;
        bool fixedFontSize = true;
        int64_t historyLimit = 500;
        double scrollSensitivity = 1.5;
        bool isActive = true;
        bool expandWidth = true;
        bool terminalMode = true;
    };

    static constexpr int measurementDeadlineMs = 3000;
    static constexpr int measurementPollMs = 10;

    MacRealTerminalWebViewCoordinator(Config config, TerminalAttachEnvironment environment,
                                      QObject *parent = nullptr);
    ~MacRealTerminalWebViewCoordinator() override;

    const MacRealTermState &state() const { return m_state; }
    bool attached() const { return m_attached; }
    qint64 attachGeneration() const { return m_attachGeneration; }
    bool isTornDown() const { return m_torndown; }
    bool holdMirrorAfterDisplacement() const { return m_takeover.holdsMirror(); }
    bool expandWidth() const { return m_takeover.expandWidth(); }
    const QString &lastConfirmedMode() const { return m_lastConfirmedMode; }
    const QString &paneId() const { return m_config.paneId; }
    std::optional<int64_t> daemonId() const { return m_config.daemonId; }
    double fontSize() const { return m_config.fontSize; }
    bool fixedFontSize() const { return m_config.fixedFontSize; }
    int64_t historyLimit() const { return m_config.historyLimit; }
    double scrollSensitivity() const { return m_config.scrollSensitivity; }
    int64_t lastKnownCols() const { return m_lastKnownCols; }
    std::optional<std::pair<int64_t, int64_t>> lastKnownGeometry() const { return m_lastKnownGeometry; }
    bool ownMachineRelayFallback() const { return m_ladder.ownMachineRelayFallback(); }
    const std::optional<LocalAttachUnavailableReason> &ownMachineLocalUnavailableReason() const
    {
        return m_ladder.ownMachineLocalUnavailableReason();
    }
    const MacDisplacementCooldown &displacementCooldown() const { return m_takeover.cooldown(); }
    const std::optional<TerminalOpenSample> &openLatency() const { return m_openLatency; }
    // From the sample's first attach request to the page's first painted
    // frame, in milliseconds; none until the sample is reported.
    std::optional<double> attachToFirstFrameMs() const { return m_attachToFirstFrameMs; }
    // The current transport (input, resize and reports go through it); none when detached.
    TerminalTransportClient *transport() const { return m_client.get(); }

    // ---- the view ------------------------------------------------------
    // Measures the page's terminal size for explicit opens; none: 80 x 24.
    void setPageProbe(std::shared_ptr<TerminalPageProbe> probe) { m_pageProbe = std::move(probe); }
    // The view's size; with a grid an earlier page measured for it, the
    // first attach starts while the page still loads.
    void setViewportSize(const QSizeF &size);
    // The page fitted its grid to the view: the pane is asked for it, and
    // so is a later step of the same attach (a retry, the relay).
    void requestGrid(int cols, int rows);
    // Links the surface's takeover chrome; the first bridge only.
    void attachTakeoverBridge(MacTakeoverControlBridge *bridge) { m_takeover.linkBridge(bridge); }
    // Gives the surface its retry action (a new attach unless torn down).
    void installActions(MacRealTerminalActions *actions);

    // The page reported it is ready: the first attach follows when active.
    Q_INVOKABLE void pageDidLoad();
    // The view became active or inactive (an inactive view detaches).
    Q_INVOKABLE void reconcile(bool isActive);
    Q_INVOKABLE void updateGeometryDrivers(bool expandWidth, bool terminalMode);
    Q_INVOKABLE void updateFontSignature(double fontSize, bool fixedFontSize);
    Q_INVOKABLE void setHistoryLimit(qint64 limit) { m_config.historyLimit = limit; }
    Q_INVOKABLE void setScrollSensitivity(double value) { m_config.scrollSensitivity = value; }
    // The surface's retry action: a new attach unless torn down.
    Q_INVOKABLE void retryAttach();
    // The view is going away; nothing it started attaches or reports afterwards.
    Q_INVOKABLE void teardown();
    // Starts a new attach generation (the one open path of every attach);
    // nothing while the view is paused, not yet loaded or torn down.
    Q_INVOKABLE void openSession();

    // ---- page events ---------------------------------------------------
    Q_INVOKABLE void requestOlderHistory();
    Q_INVOKABLE void reportFirstReadableFrame();

    // ---- takeover ------------------------------------------------------
    // The user asked for control back (refused during the cooldown).
    Q_INVOKABLE void requestTakeoverNow();
    // A key typed into a displaced mirror takes control back at once.
    Q_INVOKABLE void typedInputReclaim();

Q_SIGNALS:
    void stateChanged(const MacRealTermState &state);
    void attachedChanged();
    void attachGenerationChanged();
    void takeoverStateChanged();
    void lastConfirmedModeChanged();

    // Page calls, in the order frames arrived.
    // An attach for this grid starts; its ready frame follows.
    void pagePrepareRequested(int cols, int rows);
    void pageInitRequested(int cols, int rows, const QString &mode, qint64 generation);
    void firstReadableFrameArmRequested();
    void outputReceived(const QByteArray &bytes, qint64 generation);
    void resizeRequested(int cols, int rows);
    void historyChunk(const QByteArray &bytes, qint64 generation);
    void historyEnded(qint64 generation);
    void olderHistoryChunk(const QByteArray &bytes);
    void olderHistoryEnded(bool atTop, qint64 lines);
    void modeReconciled(const QString &mode);
    void mouseModeChanged(bool enabled, qint64 generation);
    void desktopWheelModeChanged(const QByteArray &json, qint64 generation);
    // A frame of a superseded attach (for the page's trace when armed).
    void supersededFrame(const QString &kind, qint64 frameGeneration, qint64 currentGeneration, qint64 byteCount);
    // The view takes keyboard focus after a ready frame.
    void focusRequested();
    // The composition fence and input sequence start afresh (every attach, pause, teardown).
    void inputStateReset();
    // A trace event for the terminal diagnostics.
    void traceEvent(const QString &kind, qint64 generation, const QString &extra, bool force);

private:
    friend class GenerationGuardedListener;

    QDateTime now() const;
    void setState(const MacRealTermState &state);
    // A new attach generation; the previous attach's work in flight is dropped.
    void advanceGeneration();
    void setAttached(bool attached);
    // The first attach of an active view whose page still loads, at the grid
    // a page measured for its size before; nothing without one.
    void attachAheadOfPage();
    std::optional<std::pair<int64_t, int64_t>> rememberedGrid() const;
    // A kept view shown again for a new open of its pane measures that open.
    void adoptReopenSample();
    void replaceClient(std::shared_ptr<TerminalTransportClient> client);
    bool decideExplicitOpen();
    QCoro::Task<> measureAndConnect(int64_t generation, QSizeF viewport, bool isOpen);
    void connectStep(int64_t generation, std::optional<int64_t> cols, std::optional<int64_t> rows, bool isOpen);

    // The attach ladder's view of this coordinator.
    bool isCurrentAttach(int64_t generation) const override;
    std::shared_ptr<TerminalMirrorListener> listenerFor(int64_t generation) override;
    std::optional<QMap<QString, QString>> nextOpenTiming() override;
    void useTransport(std::shared_ptr<TerminalTransportClient> transport) override { replaceClient(std::move(transport)); }

    // Frames of the current attach (through the generation guard).
    void handleReady(const TerminalProtocol::ReadyPayload &payload, int64_t generation);
    void handleOutput(const QByteArray &bytes, int64_t generation);
    void handleExit(const TerminalProtocol::ExitPayload &payload);
    // `status`: the relay's HTTP status when it refused the attach, else 0.
    void handleError(const QString &message, int status = 0);
    void handleGeometry(int64_t cols, int64_t rows);
    void handleHistory(const QByteArray &bytes, int64_t) { m_history.addHistory(bytes); }
    void handleHistoryEnd(int64_t) { m_history.endHistory(); }
    void handleHistoryOlder(const QByteArray &bytes) { m_history.addOlderHistory(bytes); }
    void handleHistoryOlderEnd(bool atTop, int64_t lines) { m_history.endOlderHistory(atTop, lines); }
    void handleReconnecting(int64_t attempt);
    void handlePongMode(const QString &mode);
    void handleMouseMode(bool enabled, int64_t generation);
    void handleDesktopWheelMode(const TerminalProtocol::MouseModePayload &payload, int64_t generation);
    // A frame of the current attach: handled now, or after the frames before
    // it when a history join is running.
    void deliverInOrder(std::function<void()> frame) { m_history.deliverInOrder(std::move(frame)); }

    Config m_config;
    TerminalAttachEnvironment m_env;
    MacRealTermState m_state;

    // Open latency.
    std::optional<TerminalOpenSample> m_openLatency;
    int64_t m_latencyAttachCount = 0;
    std::optional<double> m_attachRequestedAtMs;  // monotonic, the sample's first attach request
    std::optional<double> m_attachToFirstFrameMs;
    // Monotonic, the sample's steps: the page measured for its first attach, the first frame received.
    std::optional<double> m_measureStartedAtMs;
    std::optional<double> m_firstBytesAtMs;
    std::optional<QString> m_initialSelectionReason;

    // Attach.
    std::shared_ptr<TerminalTransportClient> m_client;
    std::shared_ptr<GenerationGuardedListener> m_listenerProxy;
    std::shared_ptr<TerminalPageProbe> m_pageProbe;
    QSizeF m_viewportSize{0, 0};
    int64_t m_attachGeneration = 0;
    bool m_pageLoaded = false;
    bool m_torndown = false;
    bool m_isActive = true;
    bool m_attached = false;
    bool m_hasAttachedOnce = false;
    bool m_surfaceReselectPending = false;
    TerminalModeEnterLatch m_terminalModeEnterLatch;
    std::optional<std::pair<double, bool>> m_lastAttachFontSignature;

    // Geometry and mode.
    std::optional<std::pair<int64_t, int64_t>> m_lastKnownGeometry;
    int64_t m_lastKnownCols = 80;
    QString m_lastConfirmedMode = QStringLiteral("takeover");

    // The collaborators.
    TerminalAttachLadder m_ladder;
    TerminalHistoryPager m_history;
    TerminalTakeover m_takeover;
};
