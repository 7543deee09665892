#pragma once

#include <ControlPlaneCore/CancellationToken.h>
#include <LiveTerminalCore/MacAutoFitHysteresis.h>

#include <QCoro/QCoroTask>

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class ControlPlaneClient;

// Fits the width of the selected pane of this machine to a viewer's
// transcript canvas through the daemon's "resize-window" (chat mode). The
// automatic fit engages once the switch is on, the window is in front, the
// Live Terminal surface is shown and a pane is selected, held for 1 s and at
// least 5 s after the previous engagement; it holds while the switch, the
// surface and the selection do, whatever window is in front. Width changes
// closer than 250 ms send one resize, for the last width. Panes of another
// machine are never resized; resizes are fire-and-forget.
//
// Also keeps the width in columns the agent-history renderer draws for. Main
// thread. The rule is stepped at every change of its inputs (the owner calls
// recompute() when the switch or the selection changes); from startTicking()
// to stopTicking() a single-shot timer also steps it at the moment time alone
// can engage the fit, and only then, so a viewer that waits for nothing
// wakes nothing.
class PaneAutoFit : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        std::shared_ptr<ControlPlaneClient> client;
        std::function<bool()> enabled;  // the user's switch, read at every step
        std::function<std::optional<QString>()> selectedPaneId;
        std::function<bool()> selectedIsRemote;
    };
    // The time the engage-and-hold rule is stepped with; steady by default, so
    // a change of the wall clock never engages or blocks the fit.
    using Clock = std::function<QDateTime()>;

    static constexpr double debounceSeconds = 0.25;
    static constexpr double fontSize = 13.0;
    static constexpr int64_t initialHistoryColumns = 80;

    explicit PaneAutoFit(Inputs inputs, QObject *parent = nullptr);
    ~PaneAutoFit() override;

    void setClock(Clock clock) { m_clock = std::move(clock); }

    bool engaged() const { return m_engaged; }
    bool chatModeActive() const { return m_chatModeActive; }
    bool surfaceActive() const { return m_surfaceActive; }
    bool windowForeground() const { return m_windowForeground; }
    double lastCanvasWidth() const { return m_lastCanvasWidth; }
    // Read by the agent-history source at every capture.
    const std::shared_ptr<int64_t> &historyColumns() const { return m_historyColumns; }

    void setSurfaceActive(bool active);
    void setWindowForeground(bool foreground);
    void setChatModeActive(bool active);
    void canvasWidthChanged(double width);
    // The viewer goes away: a pending resize is dropped; the pane keeps its width.
    void handBackWidthOnDisappear();

    void startTicking();
    void stopTicking();
    // One step of the engage-and-hold rule.
    void recompute();
    // After the selection moved: fits the new pane when engaged in chat mode.
    void fitSelectionIfEngaged();

    // The columns that fit the last canvas width; none before one was reported.
    std::optional<int64_t> fittedColumns() const;
    // The width of "0" in the system's fixed font at this size, measured anew.
    static double monoCharWidth(double fontSize);

Q_SIGNALS:
    void engagedChanged();
    void chatModeActiveChanged();

private:
    // Asks the daemon for these columns for the selected pane (none: automatic width).
    void resizeSelected(std::optional<int64_t> cols);
    // Arms the step timer for the moment the waiting rule may engage; stops
    // it when nothing but a change of inputs can engage it.
    void scheduleStep();
    QCoro::Task<> debouncedResize(CancellationToken cancel);

    Inputs m_inputs;
    Clock m_clock;
    MacAutoFitHysteresis m_hysteresis;
    bool m_engaged = false;
    bool m_ticking = false;
    bool m_chatModeActive = true;
    bool m_surfaceActive = false;
    bool m_windowForeground = false;
    double m_lastCanvasWidth = 0;
    std::shared_ptr<int64_t> m_historyColumns = std::make_shared<int64_t>(initialHistoryColumns);
    QTimer m_step;
    CancellationToken m_debounce;
};
