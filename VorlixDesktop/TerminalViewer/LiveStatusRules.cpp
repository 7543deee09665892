/*
 * Picks the status line from the viewer's state and adds the age of the last update to the live
 * and idle ones. The static functions take the current time as an argument and so give the same
 * result for the same input; only the member overload for views reads the clock. It also turns an
 * invalid date into no date before passing it on.
 */
#include "LiveStatusRules.h"

#include <Foundation/PlaceholderFormatter.h>

#include <algorithm>
#include <cmath>

namespace {

// Fixed English, as the product has it: not looked up.
constexpr char liveAgeFormat[] = "%@ \u00B7 updated %.0fs ago";

} // namespace

LiveStatus LiveStatusRules::present(const ViewerState &state, PaneContentStore::CaptureHealth health,
                                    const std::optional<QDateTime> &lastUpdate, const QDateTime &now)
{
    const bool retrying = health == PaneContentStore::CaptureHealth::Retrying;
    // Feed health matters only in the two streaming cases: a retrying feed on an ended pane still
    // shows as ended. Without a default case, the compiler can warn when a new kind is not
    // handled.
    switch (state.kind()) {
    case ViewerState::Kind::Reconnecting: return LiveStatus::reconnecting(state.attempt());
    case ViewerState::Kind::StreamingRunning:
        return retrying ? LiveStatus::interrupted() : LiveStatus::live(liveText(QStringLiteral("Live"), lastUpdate, now));
    case ViewerState::Kind::StreamingIdle:
        return retrying ? LiveStatus::interrupted() : LiveStatus::idle(liveText(QStringLiteral("Idle"), lastUpdate, now));
    case ViewerState::Kind::PaneEnded: return LiveStatus::ended();
    case ViewerState::Kind::LocalAccountUnreachable:
    case ViewerState::Kind::DaemonNotRunning:
    case ViewerState::Kind::Connecting:
    case ViewerState::Kind::NoPanes:
    case ViewerState::Kind::SignedOut:
    case ViewerState::Kind::LocalAccountMismatch: return LiveStatus::hidden();
    }
    return LiveStatus::hidden();
}

QString LiveStatusRules::liveText(const QString &prefix, const std::optional<QDateTime> &lastUpdate,
                                  const QDateTime &now)
{
    if (!lastUpdate || !lastUpdate->isValid() || !now.isValid())
        return prefix;
    // An update stamped later than now, as after a clock change, counts as 0 seconds. The
    // milliseconds are divided as a double to keep the fraction for rounding: 2500 ms is 2.5 and
    // shows 2, 3500 ms shows 4, and 90 minutes shows 5400.
    const double seconds = std::max(0.0, double(lastUpdate->msecsTo(now)) / 1000.0);
    // Rounded as printf's "%.0f" rounds (halves to even), and never shown
    // as minutes or hours.
    return PlaceholderFormatter::format(QString::fromUtf8(liveAgeFormat), {prefix, std::nearbyint(seconds)});
}

LiveStatus LiveStatusRules::present(const ViewerStateItem &state, PaneContentStore::CaptureHealth health,
                                    const QDateTime &lastUpdate) const
{
    return present(state.state(), health, lastUpdate.isValid() ? std::optional(lastUpdate) : std::nullopt,
                   QDateTime::currentDateTimeUtc());
}
