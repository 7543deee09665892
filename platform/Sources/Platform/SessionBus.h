#pragma once

// The desktop's D-Bus session bus, where there is one.
namespace SessionBus {

// Where the session has no bus (no DBUS_SESSION_BUS_ADDRESS and no
// "$XDG_RUNTIME_DIR/bus"), the D-Bus libraries would start one through
// dbus-launch, and that bus outlives the app. This sets the address to
// "disabled:", so the app and its children start none and run as they do
// without a bus (no notifications, the keychain's file fallback). Call before
// the application object exists. True when it did so.
bool preventAutolaunch();

} // namespace SessionBus
