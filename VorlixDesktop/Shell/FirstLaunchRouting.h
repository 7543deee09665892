#pragma once

#include "FirstLaunchPresentationCoordinator.h"

#include <QList>

class AccountSession;
class StatusPoller;
class SurfaceNavigator;

// Where a first launch goes once the tray item is on screen: sign-in and/or
// the Setup surface, each at most once per installation.
namespace FirstLaunchRouting {

inline constexpr char promptShownKey[] = "com.quindarvel.vorlix-status.firstLaunchPairPromptShown";

// The surfaces due: none once handled (prompted before, guidance seen or
// paired) and signed in; sign-in while signed out; setup when not handled.
QList<FirstLaunchSurface> surfaces(bool handled, bool signedIn);

// Decides with the stored flags, the poller's current pairing and the account
// session, and 0.4 s later shows the main window on the surface due; a setup
// that waits for the sign-in goes to `coordinator`. Nothing in a build-smoke run.
void openFirstLaunchSurfaceIfNeeded(StatusPoller &poller, AccountSession &session, SurfaceNavigator &navigator,
                                    FirstLaunchPresentationCoordinator &coordinator);

} // namespace FirstLaunchRouting
