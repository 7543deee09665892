/*
 * Builds three shared palettes from two fixed colour tables, one table per canvas, and maps SGR
 * foreground codes to palette fields. dark() and light() wrap one table each, while adaptive()
 * joins both entry by entry. Tables and initialisers are positional, so their order must follow
 * the field order of AnsiPalette.
 */
#include "AnsiPalette.h"

namespace {

using C = AnsiThemedColor;
constexpr AnsiRgb kWhite = AnsiRgb::grey(1.0);

// The 17 fields in order for one canvas.
AnsiPalette plainPalette(const AnsiRgb (&c)[17])
{
    return AnsiPalette{C::plain(c[0]),  C::plain(c[1]),  C::plain(c[2]),  C::plain(c[3]),  C::plain(c[4]),
                       C::plain(c[5]),  C::plain(c[6]),  C::plain(c[7]),  C::plain(c[8]),  C::plain(c[9]),
                       C::plain(c[10]), C::plain(c[11]), C::plain(c[12]), C::plain(c[13]), C::plain(c[14]),
                       C::plain(c[15]), C::plain(c[16])};
}

// Entries 0 to 7 are the normal colours, 8 to 15 the bright ones and 16 is dim. All share one
// type, so a swapped pair would compile and just show wrong colours.
constexpr AnsiRgb kDark[17] = {
    AnsiRgb::grey(0.70),           AnsiRgb::rgb(1.00, 0.50, 0.50), AnsiRgb::rgb(0.45, 0.95, 0.45),
    AnsiRgb::rgb(0.95, 0.85, 0.45), AnsiRgb::rgb(0.60, 0.75, 1.00), AnsiRgb::rgb(0.95, 0.60, 1.00),
    AnsiRgb::rgb(0.45, 0.95, 1.00), kWhite,                         AnsiRgb::grey(0.75),
    AnsiRgb::rgb(1.00, 0.55, 0.55), AnsiRgb::rgb(0.55, 1.00, 0.55), AnsiRgb::rgb(1.00, 1.00, 0.55),
    AnsiRgb::rgb(0.65, 0.80, 1.00), AnsiRgb::rgb(1.00, 0.65, 1.00), AnsiRgb::rgb(0.60, 1.00, 1.00),
    kWhite,                         AnsiRgb::grey(0.55),
};

// Must stay in step with kDark, because adaptive() pairs entries by index. White, entry 7, is grey
// 0.28 here.
constexpr AnsiRgb kLight[17] = {
    AnsiRgb::grey(0.18),           AnsiRgb::rgb(0.72, 0.11, 0.11), AnsiRgb::rgb(0.12, 0.50, 0.18),
    AnsiRgb::rgb(0.60, 0.44, 0.00), AnsiRgb::rgb(0.11, 0.37, 0.82), AnsiRgb::rgb(0.66, 0.16, 0.60),
    AnsiRgb::rgb(0.07, 0.50, 0.54), AnsiRgb::grey(0.28),           AnsiRgb::grey(0.36),
    AnsiRgb::rgb(0.80, 0.16, 0.16), AnsiRgb::rgb(0.16, 0.46, 0.20), AnsiRgb::rgb(0.66, 0.48, 0.00),
    AnsiRgb::rgb(0.10, 0.42, 0.88), AnsiRgb::rgb(0.70, 0.18, 0.64), AnsiRgb::rgb(0.06, 0.45, 0.49),
    AnsiRgb::grey(0.16),           AnsiRgb::grey(0.36),
};

} // namespace

const AnsiPalette &AnsiPalette::dark()
{
    // Built on the first call and kept for the rest of the program, so callers may hold the
    // reference.
    static const AnsiPalette palette = plainPalette(kDark);
    return palette;
}

const AnsiPalette &AnsiPalette::light()
{
    static const AnsiPalette palette = plainPalette(kLight);
    return palette;
}

const AnsiPalette &AnsiPalette::adaptive()
{
    static const AnsiPalette palette = [] {
        AnsiThemedColor c[17];
        // themed() takes the light colour first, then the dark one.
        for (int i = 0; i < 17; ++i)
            c[i] = C::themed(kLight[i], kDark[i]);
        return AnsiPalette{c[0], c[1], c[2],  c[3],  c[4],  c[5],  c[6],  c[7], c[8],
                           c[9], c[10], c[11], c[12], c[13], c[14], c[15], c[16]};
    }();
    return palette;
}

std::optional<AnsiThemedColor> AnsiPalette::colorForSGR(long long code) const
{
    // Both arrays list the fields in SGR order, so code 34 picks normal[4], blue, and 95 picks
    // bright[5], brightMagenta.
    const AnsiThemedColor *normal[8] = {&black, &red, &green, &yellow, &blue, &magenta, &cyan, &white};
    const AnsiThemedColor *bright[8] = {&brightBlack, &brightRed,     &brightGreen, &brightYellow,
                                        &brightBlue,  &brightMagenta, &brightCyan,  &brightWhite};
    if (code >= 30 && code <= 37)
        return *normal[code - 30];
    if (code >= 90 && code <= 97)
        return *bright[code - 90];
    return std::nullopt;
}
