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
    if (!signedIn)
        due << FirstLaunchSurface::signIn;
    if (!handled)
        due << FirstLaunchSurface::setup;
    return due;
}

void openFirstLaunchSurfaceIfNeeded(StatusPoller &poller, AccountSession &session, SurfaceNavigator &navigator,
                                    FirstLaunchPresentationCoordinator &coordinator)
{
    if (qEnvironmentVariable("VORLIX_DESKTOP_BUILD_SMOKE") == QLatin1String("1"))
        return;
    UserDefaults &defaults = DesktopIsolation::defaults();
    const bool promptShown = defaults.value(QString::fromLatin1(promptShownKey)).toBool();
    poller.poll();
    const bool onboardingSeen =
        defaults.value(QString::fromLatin1(StatusPanelModel::permissionOnboardingSeenKey)).toBool();
    // The pairing known now; one the poll above finds later does not count.
    const bool handled = promptShown || onboardingSeen || poller.isPaired();
    const bool signedIn = session.isSignedIn();
    if (surfaces(handled, signedIn).isEmpty())
        return;
    if (!handled)
        defaults.setValue(QString::fromLatin1(promptShownKey), true);
    const bool needsPrompt = !handled;
    QTimer::singleShot(400, &navigator, [&navigator, &coordinator, signedIn, needsPrompt] {
        navigator.showMainWindow();
        if (!signedIn) {
            if (needsPrompt) {
                coordinator.waitForSignInThenPresentSetup(
                    [&navigator] { navigator.showSurface(QStringLiteral("setup-status")); });
            }
            navigator.showSurface(QStringLiteral("sign-in"));
        } else if (needsPrompt) {
            navigator.showSurface(QStringLiteral("setup-status"));
        }
    });
}

} // namespace FirstLaunchRouting
