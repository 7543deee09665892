#include "PaneAutoFit.h"

#include <ControlPlaneCore/ControlPlaneClient.h>
#include <LiveTerminalCore/MacAutoFitGate.h>
#include <TerminalViewerCore/FitWidth.h>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPointer>

#include <chrono>
#include <cmath>

namespace {

QDateTime steadyNow()
{
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(since).count(),
                                          Qt::UTC);
}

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
}

PaneAutoFit::~PaneAutoFit()
{
    m_tick.cancel();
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
    if (!(width > 0))
        return;
    m_lastCanvasWidth = width;
    const double charWidth = monoCharWidth(fontSize);
    if (charWidth > 0)
        *m_historyColumns = int64_t(std::max(1.0, std::min(std::floor(width / charWidth), 1.0e9)));
    // A stopped viewer (its window closed) schedules no width for its pane.
    if (m_engaged && m_chatModeActive && m_ticking) {
        m_debounce.cancel();
        m_debounce = CancellationToken();
        debouncedResize(m_debounce);
    }
}

void PaneAutoFit::handBackWidthOnDisappear()
{
    m_debounce.cancel();
    m_debounce = CancellationToken();
}

void PaneAutoFit::startTicking()
{
    m_ticking = true;
    m_tick.cancel();
    m_tick = CancellationToken();
    tickLoop(m_tick);
}

void PaneAutoFit::stopTicking()
{
    m_ticking = false;
    m_tick.cancel();
    m_tick = CancellationToken();
    m_debounce.cancel();
    m_debounce = CancellationToken();
}

void PaneAutoFit::recompute()
{
    const bool enabled = m_inputs.enabled && m_inputs.enabled();
    const std::optional<QString> pane = m_inputs.selectedPaneId();
    const bool hasPane = pane && !pane->isEmpty();
    const bool canEngage = enabled && m_windowForeground && m_surfaceActive && hasPane;
    const bool canHold = MacAutoFitGate::shouldHoldAutoFit(enabled, m_surfaceActive, pane);
    const bool engaged = m_hysteresis.evaluate(canEngage, canHold, m_clock());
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

QCoro::Task<> PaneAutoFit::tickLoop(CancellationToken cancel)
{
    QPointer<PaneAutoFit> self(this);
    while (self && !cancel.isCancelled()) {
        recompute();
        co_await ControlPlaneClient::sleep(tickSeconds, cancel);
    }
}

QCoro::Task<> PaneAutoFit::debouncedResize(CancellationToken cancel)
{
    QPointer<PaneAutoFit> self(this);
    co_await ControlPlaneClient::sleep(debounceSeconds, cancel);
    if (self && !cancel.isCancelled())
        resizeSelected(fittedColumns());
}
