#pragma once

#include <QString>

#include <optional>

// Offers to move an AppImage that runs from the Downloads folder into
// ~/Applications, once per start-up. Any other layout (a packaged install, a
// build folder, an AppImage anywhere else) is never offered a move.
namespace LaunchLocationGuard {

// Where the AppImage would go, when a move is due: ~/Applications/<its name>.
std::optional<QString> moveDestination(const QString &appImagePath, const QString &home);

// Copies the AppImage to `destination` (executable, replacing nothing but a
// file of the same name), then asks a relauncher to start the new copy once
// this process has gone. Throws std::runtime_error with a text for the user.
void move(const QString &appImagePath, const QString &destination);

// Asks the user and moves on consent; true when the app has been asked to quit.
bool checkAndOfferMove(const QString &appImagePath, const QString &home);

} // namespace LaunchLocationGuard
