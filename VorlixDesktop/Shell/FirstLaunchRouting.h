#pragma once

#include "FirstLaunchPresentationCoordinator.h"

#include <QList>

class AccountSession;
class StatusPoller;
class SurfaceNavigator;

// Where a first launch goes once the tray item is on screen: sign-in and/or
// the Setup surface, once per installation; later launches open where the
// user left off, signed in or not.
namespace FirstLaunchRouting {

inline constexpr char promptShownKey[] = "com.quindarvel.vorlix-status.firstLaunchPairPromptShown";

// The surfaces due: none once handled (prompted before, guidance seen or
// paired); otherwise sign-in while signed out, then setup.
QList<FirstLaunchSurface> surfaces(bool handled, bool signedIn);

// Decides with the stored flags, the poller's current pairing and the account
// session, and 0.4 s later shows the main window on the first surface due; a
// setup that waits for the sign-in goes to `coordinator`. Returns the surfaces
// due (none in a build-smoke run).
QList<FirstLaunchSurface> openFirstLaunchSurfaceIfNeeded(StatusPoller &poller, AccountSession &session, SurfaceNavigator &navigator,
                                    FirstLaunchPresentationCoordinator &coordinator);

} // namespace FirstLaunchRouting
