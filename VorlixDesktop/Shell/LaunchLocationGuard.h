#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>

// Offers to move an AppImage that runs from the Downloads folder or from a
// mounted volume into ~/Applications, once per start-up. Any other layout (a
// packaged install, a build folder, an AppImage anywhere else) is never
// offered a move. Only a signed release build replaces an installed one.
namespace LaunchLocationGuard {

// Where the AppImage would go, when a move is due: ~/Applications/<its name>.
std::optional<QString> moveDestination(const QString &appImagePath, const QString &home);

// Installs the AppImage at `destination` off the GUI thread with a progress
// window (a verified copy, then the original removed), then asks a
// relauncher to start the new copy once this process has gone and quits.
// The failure's text for the user, or empty on success.
QCoro::Task<QString> move(QString appImagePath, QString destination);

// Asks the user and moves on consent; true when the app has been asked to quit.
QCoro::Task<bool> checkAndOfferMove(QString appImagePath, QString home);

} // namespace LaunchLocationGuard
