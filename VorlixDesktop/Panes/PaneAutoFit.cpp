/*
 * Decides when the selected pane's width follows the canvas and sends the resize requests. Changes
 * of window, surface, switch or selection lead to recompute(), which steps the hysteresis rule,
 * updates the engaged flag and arms a timer if time alone could still engage it. Canvas widths
 * take a separate, debounced path that sends only while engaged, in chat mode and ticking. Both
 * paths end in resizeSelected(), which drops requests for remote panes.
 */
#include "PaneAutoFit.h"

#include <ControlPlaneCore/ControlPlaneClient.h>
#include <LiveTerminalCore/MacAutoFitGate.h>
#include <TerminalViewerCore/FitWidth.h>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// The steady clock's epoch is not a calendar date, so these values only make sense compared with
// each other. UTC keeps local time rules out of the arithmetic.
QDateTime steadyNow()
{
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(since).count(),
                                          Qt::UTC);
}

// A free function with parameters taken by value: the request owns its client reference and pane
// id and can finish after the PaneAutoFit is gone.
QCoro::Task<> requestResize(std::shared_ptr<ControlPlaneClient> client, QString paneId, std::optional<int64_t> cols)
{
    try {
        co_await client->resizeWindow(std::move(paneId), cols);
    } catch (...) {
        // Fire and forget: a refused or failed resize changes nothing.
    }
}

} // namespace

PaneAutoFit::PaneAutoFit(Inputs inputs, QObject *parent)
    : QObject(parent), m_inputs(std::move(inputs)), m_clock(&steadyNow)
{
    m_step.setSingleShot(true);
    m_step.setTimerType(Qt::PreciseTimer);
    connect(&m_step, &QTimer::timeout, this, &PaneAutoFit::recompute);
}

PaneAutoFit::~PaneAutoFit()
{
    m_debounce.cancel();
}

double PaneAutoFit::monoCharWidth(double fontSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(fontSize);
    font.setWeight(QFont::Normal);
    return QFontMetricsF(font).horizontalAdvance(QStringLiteral("0"));
}

std::optional<int64_t> PaneAutoFit::fittedColumns() const
{
    return FitWidth::cols(m_lastCanvasWidth, monoCharWidth(fontSize));
}

void PaneAutoFit::setSurfaceActive(bool active)
{
    m_surfaceActive = active;
    recompute();
}

void PaneAutoFit::setWindowForeground(bool foreground)
{
    m_windowForeground = foreground;
    recompute();
}

// Chat mode is no input of the engage rule, so the rule is not stepped here. An engagement outside
// chat mode sends no resize, which is why entering the mode while engaged sends it now.
void PaneAutoFit::setChatModeActive(bool active)
{
    if (active == m_chatModeActive)
        return;
    m_chatModeActive = active;
    QPointer<PaneAutoFit> self(this);
    Q_EMIT chatModeActiveChanged();
    if (self && active && m_engaged)
        resizeSelected(fittedColumns());
}

void PaneAutoFit::canvasWidthChanged(double width)
{
    // Written as a negation so that NaN is rejected along with zero and negative widths.
    if (!(width > 0))
        return;
    m_lastCanvasWidth = width;
    const double charWidth = monoCharWidth(fontSize);
    // Clamped before the cast, as converting an out-of-range double is undefined. A width of 800
    // with 7.8 per character gives 102.56, so 102 columns; a width of 5 gives 0, raised to 1.
    // Writing through the shared pointer lets its holders see the new value.
    if (charWidth > 0)
        *m_historyColumns = int64_t(std::max(1.0, std::min(std::floor(width / charWidth), 1.0e9)));
    // A stopped viewer (its window closed) schedules no width for its pane.
    if (m_engaged && m_chatModeActive && m_ticking) {
        // Each width restarts the wait: changes at 0, 100 and 200 ms send one resize at about 450
        // ms.
        m_debounce.cancel();
        m_debounce = CancellationToken();
        debouncedResize(m_debounce);
    }
}

void PaneAutoFit::handBackWidthOnDisappear()
{
    m_debounce.cancel();
    // A cancelled token stays cancelled, so a later width change needs a fresh one.
    m_debounce = CancellationToken();
}

void PaneAutoFit::startTicking()
{
    // Set before the step, because scheduleStep() arms no timer while this is false.
    m_ticking = true;
    recompute();
}

void PaneAutoFit::stopTicking()
{
    m_ticking = false;
    m_step.stop();
    m_debounce.cancel();
    m_debounce = CancellationToken();
}

void PaneAutoFit::recompute()
{
    const bool enabled = m_inputs.enabled && m_inputs.enabled();
    const std::optional<QString> pane = m_inputs.selectedPaneId();
    const bool hasPane = pane && !pane->isEmpty();
    // The foreground window counts for engaging only. It is left out of the hold condition below,
    // so switching to another window does not release the fit.
    const bool canEngage = enabled && m_windowForeground && m_surfaceActive && hasPane;
    const bool canHold = MacAutoFitGate::shouldHoldAutoFit(enabled, m_surfaceActive, pane);
    const bool engaged = m_hysteresis.evaluate(canEngage, canHold, m_clock());
    // Must precede the early return: a wait to engage begins while the engaged flag is still
    // unchanged.
    scheduleStep();
    if (engaged == m_engaged)
        return;
    m_engaged = engaged;
    QPointer<PaneAutoFit> self(this);
    Q_EMIT engagedChanged();
    // Letting go sends nothing: the pane keeps the width it was given.
    if (self && engaged && m_chatModeActive)
        resizeSelected(fittedColumns());
}

void PaneAutoFit::fitSelectionIfEngaged()
{
    if (m_engaged && m_chatModeActive)
        resizeSelected(fittedColumns());
}

void PaneAutoFit::resizeSelected(std::optional<int64_t> cols)
{
    const std::optional<QString> pane = m_inputs.selectedPaneId();
    if (!pane || m_inputs.selectedIsRemote())
        return;
    requestResize(m_inputs.client, *pane, cols);
}

void PaneAutoFit::scheduleStep()
{
    // Only a rule that waits to engage (its conditions hold, not yet for long
    // enough or too soon after the last engagement) changes by time alone.
    if (!m_ticking || m_hysteresis.engaged || !m_hysteresis.candidateSince) {
        m_step.stop();
        return;
    }
    // The later of two moments wins. With a candidate since 10.0 s and the last engagement at 8.0
    // s, the 1 s hold ends at 11.0 and the 5 s spacing at 13.0, so the step is due at 13.0.
    QDateTime due = m_hysteresis.candidateSince->addMSecs(qint64(MacAutoFitHysteresis::candidateSeconds * 1000));
    if (m_hysteresis.lastEngageAt)
        due = std::max(due, m_hysteresis.lastEngageAt->addMSecs(qint64(MacAutoFitHysteresis::spacingSeconds * 1000)));
    const qint64 wait = m_clock().msecsTo(due);
    // A step that comes early finds the rule still waiting and arms again.
    m_step.start(int(std::clamp<qint64>(wait, 1, qint64(MacAutoFitHysteresis::spacingSeconds * 1000))));
}

QCoro::Task<> PaneAutoFit::debouncedResize(CancellationToken cancel)
{
    QPointer<PaneAutoFit> self(this);
    co_await ControlPlaneClient::sleep(debounceSeconds, cancel);
    // The columns are computed after the sleep, from the newest canvas width.
    if (self && !cancel.isCancelled())
        resizeSelected(fittedColumns());
}
