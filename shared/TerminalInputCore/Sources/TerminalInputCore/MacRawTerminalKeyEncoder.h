#pragma once

#include "TerminalKeyPress.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Turns one key press into the bytes a terminal program expects, following
// xterm: control bytes for Control combinations, an ESC prefix for Alt (Meta),
// CSI and SS3 sequences for cursor, editing and function keys, the modifier
// parameter (2 Shift, 3 Alt, 5 Control, plus combinations) for modified
// special keys, and application cursor-key mode for plain arrows. Keys held
// with the desktop's Super key produce nothing. Pure; callable from any thread.
namespace MacRawTerminalKeyEncoder {

// The key's bytes; none when the key has no terminal meaning.
std::optional<QByteArray> bytes(const TerminalKeyPress &press, bool applicationCursorKeys);

// The control byte of a one-character text (a-z, A-Z, space, @, [, \, ], ^, _, ?).
std::optional<char> controlByte(const QString &text);

// Pasted text as the terminal receives it. With bracketed paste on, the text
// goes between ESC[200~ and ESC[201~ and loses every control character
// except tab, line feed and carriage return (ESC and the C1 controls
// included), so nothing inside it can end the paste early; with the mode off
// it goes unchanged.
QByteArray wrapForBracketedPaste(const QString &text, bool bracketedPasteMode);

// `text` without the characters that could end a bracketed paste or act as a
// terminal command: C0 controls other than tab, line feed and carriage
// return, DEL excepted; C1 controls.
QString withoutPasteBreakingControls(const QString &text);

// A file path to be typed at a prompt: without any control character (line
// breaks and tabs included), so the path cannot run or end anything.
QString pathAsTypedText(const QString &path);

} // namespace MacRawTerminalKeyEncoder
