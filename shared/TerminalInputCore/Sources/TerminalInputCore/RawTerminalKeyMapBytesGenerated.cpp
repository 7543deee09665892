/*
 * Holds the byte sequences as constants created on first use and handed out by reference, so a
 * lookup copies nothing and the references stay valid until static destruction at exit.
 */
#include "RawTerminalKeyMapBytesGenerated.h"

#include <array>

// Defines one accessor around a function-local static, which C++ initialises once even when
// threads call it together.
#define VORLIX_KEY_BYTES(name, literal)                                                                               \
    const QByteArray &name()                                                                                         \
    {                                                                                                                \
        static const QByteArray value = QByteArrayLiteral(literal);                                                  \
        return value;                                                                                                \
    }

namespace RawTerminalKeyMapBytesGenerated {

namespace Fixed {
VORLIX_KEY_BYTES(escape, "\x1b")
VORLIX_KEY_BYTES(tab, "\t")
VORLIX_KEY_BYTES(enter, "\r")
VORLIX_KEY_BYTES(backspace, "\x7f")
VORLIX_KEY_BYTES(up, "\x1b[A")
VORLIX_KEY_BYTES(down, "\x1b[B")
VORLIX_KEY_BYTES(right, "\x1b[C")
VORLIX_KEY_BYTES(left, "\x1b[D")
VORLIX_KEY_BYTES(home, "\x1b[H")
VORLIX_KEY_BYTES(pageUp, "\x1b[5~")
VORLIX_KEY_BYTES(deleteForward, "\x1b[3~")
VORLIX_KEY_BYTES(end, "\x1b[F")
VORLIX_KEY_BYTES(pageDown, "\x1b[6~")
VORLIX_KEY_BYTES(backTab, "\x1b[Z")
VORLIX_KEY_BYTES(insert, "\x1b[2~")
} // namespace Fixed

namespace Application {
// The O after the ESC escape is not a hexadecimal digit, so the escape ends there; a digit or a
// letter A to F in its place would be read into it.
VORLIX_KEY_BYTES(up, "\x1bOA")
VORLIX_KEY_BYTES(down, "\x1bOB")
VORLIX_KEY_BYTES(right, "\x1bOC")
VORLIX_KEY_BYTES(left, "\x1bOD")
} // namespace Application

const QByteArray &function(int number)
{
    // The empty entry at index 0 lets the key's number serve as the index, F5 at table[5], and
    // doubles as the answer for numbers out of range, which keeps the returned reference valid.
    static const std::array<QByteArray, 13> table = {
        QByteArray(),
        QByteArrayLiteral("\x1bOP"),   QByteArrayLiteral("\x1bOQ"),   QByteArrayLiteral("\x1bOR"),
        QByteArrayLiteral("\x1bOS"),   QByteArrayLiteral("\x1b[15~"), QByteArrayLiteral("\x1b[17~"),
        QByteArrayLiteral("\x1b[18~"), QByteArrayLiteral("\x1b[19~"), QByteArrayLiteral("\x1b[20~"),
        QByteArrayLiteral("\x1b[21~"), QByteArrayLiteral("\x1b[23~"), QByteArrayLiteral("\x1b[24~"),
    };
    return number >= 1 && number <= 12 ? table[std::size_t(number)] : table[0];
}

} // namespace RawTerminalKeyMapBytesGenerated

#undef VORLIX_KEY_BYTES
