#pragma once

#include <QColor>

// The accent as the dark scheme draws it: lifted toward white until its text
// reads at 4.5:1 on the lightest dark glass, also over its own 14 % badge
// fill there. The theme's colour stands as it is in the light scheme.
namespace ReadableAccent {

QColor onDarkGlass(const QColor &accent);

// Text drawn on a fill (a badge, a selected segment): white where it reads
// at 4.5:1, else the dark text colour, whichever reads better.
QColor textOn(const QColor &fill);

} // namespace ReadableAccent
