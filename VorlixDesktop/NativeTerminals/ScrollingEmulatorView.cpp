/*
 * Turns wheel events into line steps for a router and leaves the ones it declines to the base
 * view. filterWheel works out the cell size, feeds the accumulator and sends whole lines with the
 * cell under the pointer and the modifiers. Replacing, closing or destroying all let the router go
 * through one helper, which closes it at once and drops the view's reference on a pool thread.
 */
#include "ScrollingEmulatorView.h"

#include "EmulatorWheelPaneState.h"
#include "EmulatorWheelRouter.h"

#include <QThreadPool>
#include <QWheelEvent>

#include <WireCore/ThreadHandOff.h>

#include <cmath>

namespace {

// A router may be finishing a tmux command; it is let go on a pool thread
// so the GUI thread never waits for it.
void releaseOffThread(std::shared_ptr<EmulatorWheelRouter> router)
{
    if (!router)
        return;
    router->close();
    // The lambda takes over the view's reference, so if that is the last one, the router is
    // destroyed on the pool thread.
    ThreadHandOff::start(QThreadPool::globalInstance(), [router = std::move(router)]() mutable { router.reset(); });
}

} // namespace

ScrollingEmulatorView::ScrollingEmulatorView(QQuickItem *parent)
    : TerminalEmulatorView(parent)
{
}

ScrollingEmulatorView::~ScrollingEmulatorView()
{
    releaseOffThread(std::move(m_wheelRouter));
}

void ScrollingEmulatorView::setWheelRouter(std::shared_ptr<EmulatorWheelRouter> router)
{
    releaseOffThread(std::exchange(m_wheelRouter, std::move(router)));
}

void ScrollingEmulatorView::closeWheelRouting()
{
    releaseOffThread(std::move(m_wheelRouter));
    m_wheelRouter.reset();
}

void ScrollingEmulatorView::wheelEvent(QWheelEvent *event)
{
    if (filterWheel(event)) {
        event->accept();
        return;
    }
    TerminalEmulatorView::wheelEvent(event);
}

bool ScrollingEmulatorView::filterWheel(QWheelEvent *event)
{
    if (!window() || !m_wheelRouter)
        return false;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers & Qt::MetaModifier)
        return false;
    const QPointF at = event->position();
    if (!boundingRect().contains(at))
        return false;
    if (scrollerVisible() && scrollerRect().contains(at))
        return false;

    const QSizeF optimal = optimalSize();
    const int gridRows = std::max(1, rows());
    const int gridColumns = std::max(1, columns());
    const qreal cellHeight = optimal.height() / gridRows;
    const qreal scroller = scrollerVisible() ? scrollerWidth : 0.0;
    // The optimal width includes a visible scroller, which comes off first: a width of 815 with a
    // scroller of 15 and 80 columns gives cells 10 wide.
    const qreal cellWidth = std::max<qreal>(1.0, (optimal.width() - scroller) / gridColumns);

    // X11 delivers Alt-wheel as a horizontal step.
    const bool precise = !event->pixelDelta().isNull();
    // Pixel deltas are used as they are; angle deltas are divided by 120, so an ordinary wheel
    // notch of 120 becomes 1.0.
    const QPointF delta = precise ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta()) / 120.0;
    const qreal deltaY = delta.y() == 0 && (modifiers & Qt::AltModifier) ? delta.x() : delta.y();
    EmulatorWheelAccumulator::Event step;
    step.deltaY = deltaY;
    step.precise = precise;
    // Qt gives milliseconds; 1500 becomes 1.5 seconds.
    step.timestamp = double(event->timestamp()) / 1000.0;
    step.gestureBegins = event->phase() == Qt::ScrollBegin;
    const int lines = wheel.accumulate(step, cellHeight);

    const int col = int(at.x() / cellWidth);
    const int row = int(at.y() / std::max<qreal>(cellHeight, 1.0));
    // The step has already gone into the accumulator, so the event is consumed though there is
    // nothing to send.
    if (lines == 0)
        return true;
    int reportModifiers = 0;
    if (modifiers & Qt::ControlModifier)
        reportModifiers += EmulatorWheelPaneState::controlModifier;
    if (modifiers & Qt::AltModifier)
        reportModifiers += EmulatorWheelPaneState::optionModifier;
    const bool history = modifiers & Qt::ShiftModifier;
    // With a closed router nothing is sent, but the event is still consumed.
    if (!m_wheelRouter->isClosed())
        m_wheelRouter->scroll(lines, col, row, history, reportModifiers);
    return true;
}
