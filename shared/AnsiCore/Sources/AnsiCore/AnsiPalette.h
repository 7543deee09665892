#pragma once

#include "AnsiThemedColor.h"

#include <optional>

// The 16 ANSI colours and the dim colour. `dark()` and `light()` hold the
// plain colours for one canvas; `adaptive()` pairs them so each field follows
// the appearance.
struct AnsiPalette {
    AnsiThemedColor black;
    AnsiThemedColor red;
    AnsiThemedColor green;
    AnsiThemedColor yellow;
    AnsiThemedColor blue;
    AnsiThemedColor magenta;
    AnsiThemedColor cyan;
    AnsiThemedColor white;
    AnsiThemedColor brightBlack;
    AnsiThemedColor brightRed;
    AnsiThemedColor brightGreen;
    AnsiThemedColor brightYellow;
    AnsiThemedColor brightBlue;
    AnsiThemedColor brightMagenta;
    AnsiThemedColor brightCyan;
    AnsiThemedColor brightWhite;
    AnsiThemedColor dim;

    static const AnsiPalette &dark();
    static const AnsiPalette &light();
    static const AnsiPalette &adaptive();

    // 30–37 and 90–97; nothing for any other code.
    std::optional<AnsiThemedColor> colorForSGR(long long code) const;

    bool operator==(const AnsiPalette &) const = default;
};
