#pragma once

#include "TerminalKeyPress.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The pieces of the terminal's key and input diagnostics, built so that no
// line ever holds what the user typed: keys are named by what they are
// (Return, Up, F5, ...) or only as "printable"; byte lists show control bytes
// as 0x%02x and every other byte as "**"; texts are described by length and
// width class only.
namespace TerminalDiagnosticText {

// "Return", "Up", "F5", ... for keys that type nothing; "printable" for keys
// that type a character; "special" for any other key.
QString keyLabel(const TerminalKeyPress &press);
// The modifier word in decimal (Shift, Control, Alt, Meta, Keypad bits of Qt).
QString modifiers(const TerminalKeyPress &press);
// "0x1b 0x5b **" for ESC [ A; "nil" without bytes.
QString redactedBytes(const std::optional<QByteArray> &bytes);
// "empty", "halfwidth" (U+0020..U+007E), "fullwidth" (U+FF00..U+FFEF) or
// "other", from the text's first character.
QString widthClass(const QString &text);
// "true" or "false".
QString flag(bool value);
// User-perceived characters.
qsizetype characterCount(const QString &text);

} // namespace TerminalDiagnosticText
