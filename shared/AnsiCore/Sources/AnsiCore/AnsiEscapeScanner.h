#pragma once

#include <QStringView>

#include <optional>

// Finds the escape sequences that styled pane text carries, exactly as the
// pattern of AnsiParser::escapeRegex() does, in one pass without a regular
// expression engine: a control sequence (ESC "[", digits and semicolons, one
// ASCII letter) or an operating-system command (ESC "]" up to BEL or ESC "\").
// Anything else (ESC[?25h, ESC(B, a lone ESC) is not a match.
namespace AnsiEscapeScanner {

struct Match {
    qsizetype start = 0;  // the ESC
    qsizetype end = 0;    // one past the last character
    bool operator==(const Match &) const = default;
};

// The first match starting at or after `from`.
std::optional<Match> next(QStringView text, qsizetype from);

} // namespace AnsiEscapeScanner
