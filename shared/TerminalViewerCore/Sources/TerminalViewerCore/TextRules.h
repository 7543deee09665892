#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

// The text rules the pane model shares: which characters count as white space,
// user-perceived characters (extended grapheme clusters), plain code-point
// order, and decimal integers as the roster and marker rules read them.
namespace TextRules {

// The code point starting at index i (a lone surrogate stands for itself);
// `length` gets the number of UTF-16 units it takes.
char32_t codePointAt(QStringView text, qsizetype i, int *length = nullptr);
// The code point ending just before index end.
char32_t codePointBefore(QStringView text, qsizetype end, int *length = nullptr);

// Space separators (Unicode Zs) and the horizontal tab.
bool isWhiteSpace(char32_t c);
// White space plus line breaks: U+000A to U+000D, U+0085, U+2028, U+2029.
bool isWhiteSpaceOrNewline(char32_t c);

QStringView trimmedWhiteSpace(QStringView text);
QStringView trimmedWhiteSpaceAndNewlines(QStringView text);

// The text split into user-perceived characters.
QList<QStringView> graphemes(QStringView text);
qsizetype graphemeCount(QStringView text);
// The first user-perceived character, or an empty view.
QStringView firstGrapheme(QStringView text);

// Negative, zero or positive as a sorts before, with or after b by code point.
int compareCodePoints(QStringView a, QStringView b);

// An optional leading "+" or "-", then ASCII digits only, inside the signed
// 64-bit range.
std::optional<int64_t> parseDecimal(QStringView text);

} // namespace TextRules
