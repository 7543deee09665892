/*
 * Decides from stored flags, the pairing and the account which pages a first launch owes, then
 * shows the first after a short delay. surfaces is the bare rule; openFirstLaunchSurfaceIfNeeded
 * gathers its inputs, stores the shown flag and sets the timer. While signed out, setup is left to
 * the coordinator.
 */
#include "FirstLaunchRouting.h"

#include "StatusPanelModel.h"
#include "SurfaceNavigator.h"

#include <Account/AccountSession.h>
#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>
#include <Supervision/StatusPoller.h>

#include <QCoreApplication>
#include <QTimer>

namespace FirstLaunchRouting {

QList<FirstLaunchSurface> surfaces(bool handled, bool signedIn)
{
    QList<FirstLaunchSurface> due;
    if (handled)
        return due;
    // Signed out gives signIn, then setup; signed in gives setup alone.
    if (!signedIn)
        due << FirstLaunchSurface::signIn;
    due << FirstLaunchSurface::setup;
    return due;
}

QList<FirstLaunchSurface> openFirstLaunchSurfaceIfNeeded(StatusPoller &poller, AccountSession &session,
                                                         SurfaceNavigator &navigator,
                                                         FirstLaunchPresentationCoordinator &coordinator)
{
    // Returns before the flag is stored, so such a run does not use up the one prompt.
    if (qEnvironmentVariable("VORLIX_DESKTOP_BUILD_SMOKE") == QLatin1String("1"))
        return {};
    UserDefaults &defaults = DesktopIsolation::defaults();
    const bool promptShown = defaults.value(QString::fromLatin1(promptShownKey)).toBool();
    poller.poll();
    const bool onboardingSeen =
        defaults.value(QString::fromLatin1(StatusPanelModel::permissionOnboardingSeenKey)).toBool();
    // The pairing known now; one the poll above finds later does not count.
    const bool handled = promptShown || onboardingSeen || poller.isPaired();
    const bool signedIn = session.isSignedIn();
    const QList<FirstLaunchSurface> due = surfaces(handled, signedIn);
    if (due.isEmpty())
        return due;
    // Shown once: a later launch, signed in or not, is not routed again.
    defaults.setValue(QString::fromLatin1(promptShownKey), true);
    // The navigator is the timer's context, so the call is dropped if it is destroyed first; the
    // coordinator has no such guard and must outlive the delay.
    QTimer::singleShot(400, &navigator, [&navigator, &coordinator, signedIn] {
        navigator.showMainWindow();
        if (!signedIn) {
            // The wait starts before the page is shown, so a quick sign-in is not missed.
            coordinator.waitForSignInThenPresentSetup(
                [&navigator] { navigator.showSurface(QStringLiteral("setup-status")); });
            navigator.showSurface(QStringLiteral("sign-in"));
        } else {
            navigator.showSurface(QStringLiteral("setup-status"));
        }
    });
    return due;
}

} // namespace FirstLaunchRouting
