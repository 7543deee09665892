#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

#include <optional>

// The first step of every start: chooses the home folder this copy runs on,
// checks the isolation seal and claims the single-instance lock of that home.
//
// The installed copy (production identity, release channel or a system or
// ~/Applications install) runs on the production home. A development copy
// gets an isolated home derived from its location, or a fresh temporary one
// when started from removable media or Downloads. A start that finds its home
// taken by a running instance of the same installation brings that instance
// forward and ends; an instance whose executable an update replaced is ended
// and this start takes over.
namespace DesktopLaunchSafety {

inline constexpr int sealViolationStatus = 78;
inline constexpr int claimRefusedStatus = 1;

// Returns when this process may go on; otherwise ends it: 78 for a broken
// seal, 1 for a refused claim (saying why on standard error when a running
// instance keeps the home), 0 after handing the start to the running instance.
void prepareAndClaim();
// Why a start ends beside the running instance `holderPid`.
QString refusedBesideMessage(int32_t holderPid);

// A temporary home for a copy on removable media or in Downloads was made.
bool allowMove();
// The home folder whose lock this process holds (after prepareAndClaim).
QString claimedHome();
// Where this instance answers later starts (InstanceRaiseHandoff).
QString raiseServerPath();
// Where this instance takes URLs opened for the app (OpenUrlHandoff): named
// after what a start is given, the home in the environment or else this copy's
// path, as it was before prepareAndClaim; so a start for a URL, which ends
// before claiming anything, finds the instance it belongs to.
QString openUrlServerPath();

// Where this copy of the app lies: $APPIMAGE, else the executable.
QString bundlePath();
// The installed-copy rule.
bool isInstalledCopy(const std::optional<QString> &bundleIdentifier, const QString &channel,
                     const QString &bundlePath, const QString &homeDirectory);
// Folders of a system-wide install (the counterpart of /Applications).
bool isSystemInstallPath(const QString &bundlePath);
// Removable media or the Downloads folder.
bool isTransientLocation(const QString &bundlePath, const QString &homeDirectory);

} // namespace DesktopLaunchSafety
