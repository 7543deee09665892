#pragma once

#include "EmulatorWheelAccumulator.h"
#include "TerminalEmulatorView.h"

#include <memory>

class EmulatorWheelRouter;

// The emulator panel's terminal view. Its tmux client runs in a viewer
// session with tmux's mouse handling off, so the view turns wheel steps over
// it into tmux commands for the target pane through its wheel router: a mouse
// report, arrow keys, or copy-mode scrolling. Meta-wheel (the platform's
// Command-wheel) and wheel over the visible scroller reach the view itself;
// every other wheel event over it is consumed, even one worth no line.
// Shift scrolls the pane's history, Ctrl and Alt add their mouse-report bits.
class ScrollingEmulatorView : public TerminalEmulatorView {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit ScrollingEmulatorView(QQuickItem *parent = nullptr);
    ~ScrollingEmulatorView() override;

    // Set by the panel manager once the panel's tmux client runs.
    void setWheelRouter(std::shared_ptr<EmulatorWheelRouter> router);
    EmulatorWheelRouter *wheelRouter() const { return m_wheelRouter.get(); }
    // Closes the router and lets it go; later wheel events reach the view.
    void closeWheelRouting();

    // True when the event was routed (consumed); false lets it through.
    bool filterWheel(QWheelEvent *event);

    EmulatorWheelAccumulator wheel;

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    std::shared_ptr<EmulatorWheelRouter> m_wheelRouter;
};
