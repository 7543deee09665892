#pragma once

#include <QString>

#include <optional>

class UserDefaults;

// Carries an older wallpaper dim amount over to the wallpaper transparency
// that gives the closest scrim over the same picture, and seeds the terminal
// background transparency from the wallpaper transparency the first time.
// Each writes its key only while that key is missing, so each happens at most
// once per preferences store.
namespace MacWallpaperTransparency {

inline const QString dimKey = QStringLiteral("mossyLantern.macWallpaperDim");
inline const QString transparencyKey = QStringLiteral("mossyLantern.macWallpaperTransparency");
inline const QString terminalTransparencyKey = QStringLiteral("mossyLantern.macTerminalBgTransparency");

inline constexpr double brightLuminance = 0.55;
inline constexpr double brightMaxScrim = 0.72;
inline constexpr double dimMaxScrim = 0.52;
inline constexpr double scrimCeiling = 0.92;
inline constexpr double lowestTransparency = 0.2;
inline constexpr double highestTransparency = 1.08;

// The candidate transparency whose scrim is closest to the old dim's
// (candidates from 0.2 in running steps of 0.01 while not above 1.08; the
// earlier wins a tie), exactly as summed.
double migrate(double oldDimAmount, std::optional<double> luminance);
// The transparency written, or none when the store already had one or
// never had a dim amount.
std::optional<double> migrateIfNeeded(UserDefaults &defaults, std::optional<double> luminance);
// The terminal transparency written (the wallpaper's, kept in 0.2...1.08),
// or none when it was present already or there is no wallpaper transparency.
std::optional<double> seedTerminalAxisIfNeeded(UserDefaults &defaults);

} // namespace MacWallpaperTransparency
