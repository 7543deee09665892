#include "FirstLaunchRouting.h"

#include "MainWindowController.h"
#include "MainWindowRouter.h"
#include "StatusPanelModel.h"
#include "WindowActivationPolicy.h"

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

void openFirstLaunchSurfaceIfNeeded(StatusPoller *poller)
{
    if (qEnvironmentVariable("VORLIX_DESKTOP_BUILD_SMOKE") == QLatin1String("1"))
        return;
    UserDefaults &defaults = DesktopIsolation::defaults();
    const bool promptShown = defaults.value(QString::fromLatin1(promptShownKey)).toBool();
    if (poller)
        poller->poll();
    const bool onboardingSeen =
        defaults.value(QString::fromLatin1(StatusPanelModel::permissionOnboardingSeenKey)).toBool();
    // The pairing known now; one the poll above finds later does not count.
    const bool handled = promptShown || onboardingSeen || (poller && poller->isPaired());
    const bool signedIn = AccountSession::shared().isSignedIn();
    if (surfaces(handled, signedIn).isEmpty())
        return;
    if (!handled)
        defaults.setValue(QString::fromLatin1(promptShownKey), true);
    const bool needsPrompt = !handled;
    QTimer::singleShot(400, qApp, [signedIn, needsPrompt] {
        WindowActivationPolicy::shared().apply(true);
        MainWindowController::shared().show();
        if (!signedIn) {
            if (needsPrompt) {
                FirstLaunchPresentationCoordinator::shared().waitForSignInThenPresentSetup(
                    [] { MainWindowRouter::shared().present(QStringLiteral("setup-status")); });
            }
            MainWindowRouter::shared().present(QStringLiteral("sign-in"));
        } else if (needsPrompt) {
            MainWindowRouter::shared().present(QStringLiteral("setup-status"));
        }
    });
}

} // namespace FirstLaunchRouting
