#pragma once

#include <AnsiCore/AnsiThemedColor.h>

#include <QColor>

// The terminal surfaces' own colours (transcript canvas and emulator panels),
// each with its light and dark value.
namespace TerminalCanvasColors {

inline constexpr AnsiThemedColor terminalBackground =
    AnsiThemedColor::themed(AnsiRgb::rgb(0.97, 0.97, 0.98), AnsiRgb::rgb(0.08, 0.09, 0.11));
inline constexpr AnsiThemedColor terminalForeground =
    AnsiThemedColor::themed(AnsiRgb::rgb(0.14, 0.16, 0.20), AnsiRgb::rgb(0.86, 0.87, 0.89));
inline constexpr AnsiThemedColor terminalLink =
    AnsiThemedColor::themed(AnsiRgb::rgb(0.13, 0.44, 0.86), AnsiRgb::rgb(0.45, 0.75, 1.00));

inline QColor toQColor(const AnsiRgb &rgb)
{
    return QColor::fromRgbF(float(rgb.red), float(rgb.green), float(rgb.blue));
}

inline QColor resolve(const AnsiThemedColor &color, bool dark)
{
    return toQColor(color.resolve(dark));
}

} // namespace TerminalCanvasColors
