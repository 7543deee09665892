#pragma once

#include "AnsiPalette.h"
#include "AnsiStyledText.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

// Turns pane text as the daemon captures it (with its ANSI escape sequences)
// into styled text: escape sequences removed, SGR colours and weight applied
// as runs, 24-bit colours kept readable, web links marked on request. Every
// call stands alone: a style left open by one call does not reach the next.
// Fonts are the view's business; a run only says whether it is bold.
namespace AnsiParser {

// The escape sequences removed from the text: control sequences with digits
// and semicolons as parameters, and operating-system commands ended by BEL or
// ESC "\". The conversions find them with AnsiEscapeScanner, which matches
// exactly what this pattern matches.
const QRegularExpression &escapeRegex();

// Every escape sequence removed; carriage returns stay.
QString stripAnsi(const QString &text);
// Line ends normalised ("\r\n" → "\n", other "\r" removed), then escape
// sequences removed: the text the conversions show.
QString plainText(const QString &text);
QString normalizedLineEnds(const QString &text);

// The transcript canvas's conversion: runs styled by SGR sequences over
// `defaultForeground`, with `palette`'s colours; 24-bit colours adjusted for
// the dark canvas when `onDarkCanvas`, else for the appearance.
AnsiStyledText attributedText(const QString &text, const AnsiThemedColor &defaultForeground,
                              const AnsiPalette &palette, bool onDarkCanvas);
// The same with the dark palette on a dark canvas and the adaptive palette
// otherwise, and web links marked in the accent colour when asked.
AnsiStyledText attributedString(const QString &text, const AnsiThemedColor &defaultForeground, bool detectLinks,
                                bool onDarkCanvas);

// Marks the http(s) links of `plain` (the text `styled` shows) in `styled`:
// a link entry each, and the accent colour over the link's characters.
void applyLinks(AnsiStyledText &styled, const QString &plain, const AnsiThemedColor &accentColor);
inline constexpr AnsiRgb linkAccent = AnsiRgb::rgb(0.4, 0.75, 1.0);

// The SGR codes of one sequence's parameter text ("1;31" → 1, 31): empty
// fields and fields that are not integers dropped; none at all reads as 0.
QList<long long> sgrCodes(QStringView parameters);

// The icon-glyph font that fills in the symbols the monospaced font lacks:
// where it may lie beside the app (see the source), and the first readable
// one, or an empty text when the app ships none.
inline constexpr const char *iconFontFileName = "SymbolsNerdFontMono-Regular.ttf";
QStringList bundledNerdFontCandidates(const QString &executableDir);
QString resolveBundledNerdFontPath(const QString &executableDir);

} // namespace AnsiParser
