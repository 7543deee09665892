#pragma once

#include <QColor>

// The accent as the dark scheme draws it: lifted toward white until its text
// reads at 4.5:1 on the lightest dark glass, also over its own 14 % badge
// fill there.
namespace ReadableAccent {

QColor onDarkGlass(const QColor &accent);

// The accent as the light scheme draws it: darkened toward black until its
// text reads at 4.5:1 on the darkest light surface, the page's wash over a
// black photo, also over its own 14 % badge fill there.
QColor onLightGlass(const QColor &accent);

// Text drawn on a fill (a badge, a selected segment): white where it reads
// at 4.5:1, else the dark text colour, whichever reads better.
QColor textOn(const QColor &fill);

} // namespace ReadableAccent
