#pragma once

#include <QString>

// A capture of a pane holds the rows of its screen down to the last one,
// written to or not: the blank rows below what the pane printed are the
// screen's, not output. Pure; safe on any thread.
namespace ScreenCapture {

// The text without the blank lines at its end (lines of nothing but spaces,
// tabs and colour codes), and without the line feed before them.
QString withoutBlankRowsBelow(const QString &capture);

} // namespace ScreenCapture
