#pragma once

#include <QByteArray>

// The fixed byte sequences of the xterm keyboard: plain special keys, cursor
// keys in application mode, and the twelve function keys (F6 is 17 and F11
// is 23, as xterm numbers them).
namespace RawTerminalKeyMapBytesGenerated {

namespace Fixed {
const QByteArray &escape();
const QByteArray &tab();
const QByteArray &enter();
const QByteArray &backspace();
const QByteArray &up();
const QByteArray &down();
const QByteArray &right();
const QByteArray &left();
const QByteArray &home();
const QByteArray &pageUp();
const QByteArray &deleteForward();
const QByteArray &end();
const QByteArray &pageDown();
const QByteArray &backTab();
const QByteArray &insert();
} // namespace Fixed

namespace Application {
const QByteArray &up();
const QByteArray &down();
const QByteArray &right();
const QByteArray &left();
} // namespace Application

// F1 to F12; empty for any other number.
const QByteArray &function(int number);

} // namespace RawTerminalKeyMapBytesGenerated
