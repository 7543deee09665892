#pragma once

#include "AnsiRgb.h"

// A colour that follows the appearance: `dark` in a dark appearance, `light`
// otherwise. A plain colour has the same value on both sides. Resolved by the
// view when it draws, so text converted once follows later appearance changes.
struct AnsiThemedColor {
    AnsiRgb light;
    AnsiRgb dark;

    static constexpr AnsiThemedColor plain(AnsiRgb color) { return {color, color}; }
    static constexpr AnsiThemedColor themed(AnsiRgb light, AnsiRgb dark) { return {light, dark}; }
    constexpr AnsiRgb resolve(bool darkAppearance) const { return darkAppearance ? dark : light; }
    bool operator==(const AnsiThemedColor &) const = default;
};
