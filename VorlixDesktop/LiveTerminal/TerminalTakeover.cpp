/*
 * Tracks whether a view holds a mirror, what width it gets and whether the next attach is
 * deliberate. attachEnded() sets the hold and the cooldown on a displacement; reclaim() and
 * requestNow() undo the hold through giveControlBack(). State changes are signalled at once, while
 * the bridge hears through zero-delay timers.
 */
#include "TerminalTakeover.h"

#include "MacTakeoverControlBridge.h"

#include <LiveTerminalCore/TerminalProtocol.h>

#include <QTimer>

// The epoch as the limit means that no reclaim is in flight yet.
TerminalTakeover::TerminalTakeover(bool expandWidth, std::function<QDateTime()> now, QObject *parent)
    : QObject(parent), m_now(std::move(now)), m_expandWidth(expandWidth), m_expandIntent(expandWidth),
      m_reclaimInFlightUntil(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC))
{
}

QDateTime TerminalTakeover::now() const
{
    return m_now ? m_now() : QDateTime::currentDateTimeUtc();
}

bool TerminalTakeover::isDisplacement(const QString &reason)
{
    return reason == TerminalProtocol::displacedInputIdleReason || reason == TerminalProtocol::displacedByOpenReason
        || reason == TerminalProtocol::displacedByOtherDeviceReason;
}

bool TerminalTakeover::setExpandIntent(bool expandWidth)
{
    // Wide only without a mirror hold and outside the cooldown. The raw wish is kept in
    // m_expandIntent, so giveControlBack() can restore it later.
    const bool effective = expandWidth && !m_holdMirror && !m_cooldown.isActive(now());
    const bool previous = m_expandWidth;
    m_expandIntent = expandWidth;
    m_expandWidth = effective;
    if (previous == effective)
        return false;
    Q_EMIT changed();
    return true;
}

void TerminalTakeover::endMirrorHold()
{
    if (!m_holdMirror)
        return;
    m_holdMirror = false;
    Q_EMIT changed();
}

bool TerminalTakeover::attachEnded(const QString &reason)
{
    // Handled before the displacement check: the pane is free, so control comes back even during a
    // cooldown.
    if (reason == TerminalProtocol::takeoverAvailableReason) {
        reclaim();
        return true;
    }
    if (!isDisplacement(reason))
        return false;
    // A reclaim at 12:00:00 sets the limit to 12:00:03: a displacement at 12:00:02 is ignored and
    // returns false, one at 12:00:03 counts.
    const QDateTime at = now();
    if (at < m_reclaimInFlightUntil)
        return false;  // the end of the attachment a reclaim is replacing
    const QDateTime cooldownEnd = at.addMSecs(cooldownMs);
    m_cooldown.activeUntil = cooldownEnd;
    m_holdMirror = true;
    m_expandWidth = false;
    Q_EMIT changed();
    const auto elsewhere = reason == TerminalProtocol::displacedByOpenReason
        ? TerminalEndReason::DisplacedElsewhere::openedThere
        : TerminalEndReason::DisplacedElsewhere::otherDevice;
    // A guarded pointer, because the bridge may be destroyed before the timer fires.
    QPointer<MacTakeoverControlBridge> bridge = m_bridge;
    QTimer::singleShot(0, this, [bridge, elsewhere, cooldownEnd] {
        if (bridge)
            Q_EMIT bridge->displaced(elsewhere, cooldownEnd);
    });
    // Re-attached as a mirror: not an explicit open, so no other device is displaced.
    return true;
}

void TerminalTakeover::giveControlBack(const QDateTime &at)
{
    m_holdMirror = false;
    // The width the view asks for, now that nothing holds it back.
    m_expandWidth = m_expandIntent;
    m_pendingDeliberateReclaim = true;
    m_reclaimInFlightUntil = at.addMSecs(reclaimInFlightMs);
    Q_EMIT changed();
}

void TerminalTakeover::reclaim()
{
    // Clearing the cooldown is what sets this apart from requestNow(), which refuses while it is
    // active.
    m_cooldown.activeUntil.reset();
    // Must precede confirmMode(), which stays silent while the mirror is held.
    giveControlBack(now());
    confirmMode(QStringLiteral("takeover"));
}

// Tells the bridge no mode itself; that is left to a later confirmMode().
bool TerminalTakeover::requestNow()
{
    const QDateTime at = now();
    if (m_cooldown.isActive(at))
        return false;
    giveControlBack(at);
    return true;
}

void TerminalTakeover::confirmMode(const QString &mode)
{
    if (mode != QLatin1String("takeover") && mode != QLatin1String("owned"))
        return;
    // A displaced view re-attaches as a read-only mirror; that attach's ready and pongs do not give control back.
    if (m_holdMirror)
        return;
    // After the work of this frame, on the GUI thread.
    QPointer<MacTakeoverControlBridge> bridge = m_bridge;
    QTimer::singleShot(0, this, [bridge, mode] {
        if (bridge)
            Q_EMIT bridge->authoritativeMode(mode);
    });
}

void TerminalTakeover::linkBridge(MacTakeoverControlBridge *bridge)
{
    // A second bridge is ignored while the first lives; once that is destroyed, the guarded
    // pointer is null and another can be linked.
    if (!bridge || m_bridge)
        return;
    m_bridge = bridge;
    QObject::connect(bridge, &MacTakeoverControlBridge::takeoverRequested, this, &TerminalTakeover::requested);
}
