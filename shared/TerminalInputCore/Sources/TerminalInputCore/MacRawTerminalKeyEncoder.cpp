/*
 * Encodes one key press by a fixed order of attempts, where the first that applies decides: Super
 * gives nothing, then come back-tab, a special key with a modifier parameter, a special key
 * without one, Control, Alt and plain text. The order matters because special keys may also carry
 * text, so they have to be matched by key code before any text is looked at. The fixed sequences
 * come from the generated key tables, while modified ones are built here. Separate helpers prepare
 * pasted text and file paths by dropping control characters.
 */
#include "MacRawTerminalKeyEncoder.h"

#include "RawTerminalKeyMapBytesGenerated.h"

#include <QChar>
#include <QList>

namespace {

namespace Keys = RawTerminalKeyMapBytesGenerated;

// How a special key carries a modifier parameter: ESC [ 1 ; p <letter>, or ESC [ <number> ; p ~.
struct ModifiableForm {
    // Zero means the key uses `number` instead; each form below sets just one of the two.
    char letter = 0;
    int number = 0;
};

std::optional<ModifiableForm> modifiableSpecialKeyForm(int key)
{
    switch (key) {
    case Qt::Key_F1: return ModifiableForm{'P', 0};
    case Qt::Key_F2: return ModifiableForm{'Q', 0};
    case Qt::Key_F3: return ModifiableForm{'R', 0};
    case Qt::Key_F4: return ModifiableForm{'S', 0};
    case Qt::Key_Home: return ModifiableForm{'H', 0};
    case Qt::Key_End: return ModifiableForm{'F', 0};
    case Qt::Key_Up: return ModifiableForm{'A', 0};
    case Qt::Key_Down: return ModifiableForm{'B', 0};
    case Qt::Key_Right: return ModifiableForm{'C', 0};
    case Qt::Key_Left: return ModifiableForm{'D', 0};
    case Qt::Key_F5: return ModifiableForm{0, 15};
    case Qt::Key_F6: return ModifiableForm{0, 17};
    case Qt::Key_F7: return ModifiableForm{0, 18};
    case Qt::Key_F8: return ModifiableForm{0, 19};
    case Qt::Key_F9: return ModifiableForm{0, 20};
    case Qt::Key_F10: return ModifiableForm{0, 21};
    case Qt::Key_F11: return ModifiableForm{0, 23};
    case Qt::Key_F12: return ModifiableForm{0, 24};
    case Qt::Key_PageUp: return ModifiableForm{0, 5};
    case Qt::Key_PageDown: return ModifiableForm{0, 6};
    case Qt::Key_Insert: return ModifiableForm{0, 2};
    default: return std::nullopt;
    }
}

// Up with Control (parameter 5) takes the letter branch and gives ESC[1;5A; F5 with Shift
// (parameter 2) has no letter and gives ESC[15;2~.
std::optional<QByteArray> modifiedSpecialKeyBytes(int key, int parameter)
{
    const auto form = modifiableSpecialKeyForm(key);
    if (!form)
        return std::nullopt;
    if (form->letter)
        return QByteArrayLiteral("\x1b[1;") + QByteArray::number(parameter) + form->letter;
    return QByteArrayLiteral("\x1b[") + QByteArray::number(form->number) + ';' + QByteArray::number(parameter) + '~';
}

std::optional<QByteArray> specialKeyBytes(int key, bool applicationCursorKeys)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return Keys::Fixed::enter();
    case Qt::Key_Tab: return Keys::Fixed::tab();
    case Qt::Key_Backspace: return Keys::Fixed::backspace();
    case Qt::Key_Escape: return Keys::Fixed::escape();
    case Qt::Key_Home: return Keys::Fixed::home();
    case Qt::Key_PageUp: return Keys::Fixed::pageUp();
    case Qt::Key_Delete: return Keys::Fixed::deleteForward();
    case Qt::Key_End: return Keys::Fixed::end();
    case Qt::Key_PageDown: return Keys::Fixed::pageDown();
    case Qt::Key_Insert: return Keys::Fixed::insert();
    case Qt::Key_Left: return applicationCursorKeys ? Keys::Application::left() : Keys::Fixed::left();
    case Qt::Key_Right: return applicationCursorKeys ? Keys::Application::right() : Keys::Fixed::right();
    case Qt::Key_Down: return applicationCursorKeys ? Keys::Application::down() : Keys::Fixed::down();
    case Qt::Key_Up: return applicationCursorKeys ? Keys::Application::up() : Keys::Fixed::up();
    default:
        // Qt numbers its function keys consecutively, so the difference plus one is the key's
        // number: F5 gives 5. F13 and up have no sequence here and end as none.
        if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
            return Keys::function(key - Qt::Key_F1 + 1);
        return std::nullopt;
    }
}

// True for a single character in U+F700..U+F8FF other than the first four, U+F700..U+F703; bytes()
// sends nothing for such text. Empty or longer text is false.
bool isFunctionKeyCharacter(const QString &text)
{
    const auto scalars = text.toUcs4();
    if (scalars.size() != 1)
        return false;
    const char32_t c = scalars.front();
    const bool privateUse = c >= 0xF700 && c <= 0xF8FF;
    const bool arrow = c >= 0xF700 && c <= 0xF703;
    return privateUse && !arrow;
}

// DEL (0x7F) lies outside both ranges, so pathAsTypedText() tests for it separately, while pasted
// text keeps it.
bool isControlCharacter(char32_t c)
{
    return c < 0x20 || (c >= 0x80 && c <= 0x9F);
}

} // namespace

namespace MacRawTerminalKeyEncoder {

std::optional<char> controlByte(const QString &text)
{
    const auto scalars = text.toUcs4();
    if (scalars.size() != 1)
        return std::nullopt;
    const char32_t c = scalars.front();
    // Both cases give the same byte: 'c' is 0x63 - 0x60 = 3 and 'C' is 0x43 - 0x40 = 3.
    if (c >= 'a' && c <= 'z')
        return char(c - 0x60);
    if (c >= 'A' && c <= 'Z')
        return char(c - 0x40);
    switch (c) {
    case ' ':
    case '@': return char(0x00);
    case '[': return char(0x1B);
    case '\\': return char(0x1C);
    case ']': return char(0x1D);
    case '^': return char(0x1E);
    case '_': return char(0x1F);
    case '?': return char(0x7F);
    default: return std::nullopt;
    }
}

std::optional<QByteArray> bytes(const TerminalKeyPress &press, bool applicationCursorKeys)
{
    const bool shift = press.has(Qt::ShiftModifier);
    const bool control = press.has(Qt::ControlModifier);
    const bool alt = press.has(Qt::AltModifier);
    if (press.has(Qt::MetaModifier))
        return std::nullopt;

    // Shift-Tab arrives as Backtab; with any other modifier it stays ESC [ Z.
    if (press.key == Qt::Key_Backtab || (shift && press.key == Qt::Key_Tab))
        return Keys::Fixed::backTab();

    if (shift || control || alt) {
        // Control with Shift gives 1 + 1 + 4 = 6, all three together 8.
        const int parameter = 1 + (shift ? 1 : 0) + (alt ? 2 : 0) + (control ? 4 : 0);
        if (auto modified = modifiedSpecialKeyBytes(press.key, parameter))
            return modified;
    }
    // Special keys without a modifiable form lose their modifiers; cursor-key
    // mode applies to unmodified arrows only (modified ones returned above).
    if (auto special = specialKeyBytes(press.key, applicationCursorKeys))
        return special;

    // Control is tested before Alt so that Control-Alt-C becomes ESC 0x03 rather than ESC c. A
    // character with no control byte, such as a digit, sends nothing instead of going on to the
    // text below.
    if (control) {
        const auto byte = controlByte(press.textIgnoringModifiers);
        if (!byte)
            return std::nullopt;
        QByteArray out(1, *byte);
        return alt ? QByteArray(1, '\x1b') + out : out;
    }
    if (alt) {
        if (press.textIgnoringModifiers.isEmpty())
            return std::nullopt;
        return QByteArray(1, '\x1b') + press.textIgnoringModifiers.toUtf8();
    }
    if (press.text.isEmpty() || isFunctionKeyCharacter(press.text))
        return std::nullopt;
    return press.text.toUtf8();
}

QString withoutPasteBreakingControls(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Testing single UTF-16 units is enough: surrogates lie in U+D800..U+DFFF, outside both
        // control ranges, so characters beyond U+FFFF are kept whole.
        const char16_t u = c.unicode();
        if (isControlCharacter(u) && u != '\t' && u != '\n' && u != '\r')
            continue;
        out += c;
    }
    return out;
}

QString pathAsTypedText(const QString &path)
{
    QString out;
    out.reserve(path.size());
    for (const QChar c : path) {
        if (!isControlCharacter(c.unicode()) && c.unicode() != 0x7F)
            out += c;
    }
    return out;
}

QByteArray wrapForBracketedPaste(const QString &text, bool bracketedPasteMode)
{
    if (!bracketedPasteMode)
        return text.toUtf8();
    // Only the text is filtered, before the markers are joined on, since they hold ESC themselves
    // and would be broken by the filter.
    return QByteArrayLiteral("\x1b[200~") + withoutPasteBreakingControls(text).toUtf8() + QByteArrayLiteral("\x1b[201~");
}

} // namespace MacRawTerminalKeyEncoder
