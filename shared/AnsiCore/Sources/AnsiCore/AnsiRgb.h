#pragma once

// One opaque sRGB colour, components from 0.0 to 1.0. The core has no GUI
// colour type; views turn it into theirs when they draw.
struct AnsiRgb {
    double red = 0;
    double green = 0;
    double blue = 0;

    static constexpr AnsiRgb rgb(double r, double g, double b) { return {r, g, b}; }
    static constexpr AnsiRgb grey(double white) { return {white, white, white}; }
    bool operator==(const AnsiRgb &) const = default;
};
