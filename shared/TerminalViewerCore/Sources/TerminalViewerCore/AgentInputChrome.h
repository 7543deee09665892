#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <utility>

// The input box an agent program draws at the bottom of its screen (a rule or
// box top, the line with the prompt caret, a rule or box bottom, then footer
// hint lines) found and removed from captured pane text. Only a block at the
// very end is ever removed; everything above it stays byte for byte. Pure;
// safe on any thread.
namespace AgentInputChrome {

// The text without its trailing input box, or the text unchanged.
QString stripped(const QString &text);

// Half-open range [first, lines.size()) of the trailing box, when there is one.
std::optional<std::pair<qsizetype, qsizetype>> trailingChromeRange(const QList<QStringView> &lines);

// A line of 12 or more horizontal rule segments and nothing but spaces,
// no-break spaces and box-rule glyphs.
bool isRule(QStringView line);
// Without leading spaces, tabs and no-break spaces.
QStringView leadingTrimmed(QStringView line);
// The first character inside an optional box side, or an empty view.
QStringView firstInnerGlyph(QStringView line);

} // namespace AgentInputChrome
