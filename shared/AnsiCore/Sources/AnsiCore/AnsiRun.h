#pragma once

#include "AnsiThemedColor.h"

#include <QtGlobal>

// One stretch of converted text with one style: a range of the converted
// text (UTF-16 units), its weight and its foreground colour.
struct AnsiRun {
    qsizetype start = 0;
    qsizetype length = 0;
    bool bold = false;
    AnsiThemedColor foreground;

    bool operator==(const AnsiRun &) const = default;
};
