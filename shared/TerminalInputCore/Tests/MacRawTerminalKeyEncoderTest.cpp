// The xterm key encoder against the bytes xterm sends for the same keys, and
// bracketed paste that nothing inside the pasted text can end early.
#include "support/TestMain.h"

#include <TerminalInputCore/MacRawTerminalKeyEncoder.h>

// Lets keys_data() and keys() pass an optional byte string through a test column. The macro
// specialises a template, so it has to stay at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(std::optional<QByteArray>)

namespace {

// Plain ints, so that rows can join them with | and still stream into the int column "modifiers";
// press() turns the number back into Qt flags.
constexpr int kShift = Qt::ShiftModifier;
constexpr int kCtrl = Qt::ControlModifier;
constexpr int kAlt = Qt::AltModifier;
constexpr int kSuper = Qt::MetaModifier;
// Qt sets this flag for keys on the keypad. It tells where the key sits and is not a held
// modifier, so the rows using it expect the same bytes as without it.
constexpr int kPad = Qt::KeypadModifier;

// Builds one key press from a row's columns. The two texts are separate because a Ctrl row may
// have no text at all while the key's own character is still known, as in "ctrl-[" with an empty
// text and "[" in the second.
TerminalKeyPress press(int key, int modifiers, const QString &text, const QString &ignoring)
{
    TerminalKeyPress p;
    p.key = key;
    p.modifiers = Qt::KeyboardModifiers::fromInt(modifiers);
    p.text = text;
    p.textIgnoringModifiers = ignoring;
    return p;
}

// Expected value for a press that must produce nothing. This differs from an empty byte string,
// since keys() compares presence before content.
const std::optional<QByteArray> none = std::nullopt;

// Reads a C string, so it stops at the first NUL. Rows that expect a NUL byte build their
// QByteArray by length instead.
std::optional<QByteArray> b(const char *bytes)
{
    return QByteArray(bytes);
}

} // namespace

// Qt Test pairs each slot with the slot of the same name plus _data and runs it once per row, so
// the two names must change together. Q_OBJECT inside a .cpp also needs the .moc include at the
// end.
class MacRawTerminalKeyEncoderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row streams its values in the order of the addColumn calls, and Qt Test checks their
    // types when the row is added. That is why the key enums are cast to int.
    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("ignoring");
        QTest::addColumn<bool>("appCursor");
        QTest::addColumn<std::optional<QByteArray>>("expected");
        const QString e;

        // Arrows: cursor-key mode only for plain arrows; modified arrows always CSI 1;p.
        QTest::newRow("up") << int(Qt::Key_Up) << 0 << e << e << false << b("\x1b[A");
        // Application cursor mode swaps the introducer: ESC O A instead of ESC [ A.
        QTest::newRow("up app mode") << int(Qt::Key_Up) << 0 << e << e << true << b("\x1bOA");
        QTest::newRow("down app mode") << int(Qt::Key_Down) << 0 << e << e << true << b("\x1bOB");
        QTest::newRow("left") << int(Qt::Key_Left) << 0 << e << e << false << b("\x1b[D");
        QTest::newRow("right app mode") << int(Qt::Key_Right) << 0 << e << e << true << b("\x1bOC");
        // The parameter after "1;" is 1 plus Shift 1, Alt 2 and Ctrl 4. Shift gives 2, Alt 3, Ctrl
        // 5, Ctrl+Shift 6, and all three together 8.
        QTest::newRow("shift-up") << int(Qt::Key_Up) << kShift << e << e << false << b("\x1b[1;2A");
        QTest::newRow("shift-up app mode") << int(Qt::Key_Up) << kShift << e << e << true << b("\x1b[1;2A");
        QTest::newRow("alt-left") << int(Qt::Key_Left) << kAlt << e << e << false << b("\x1b[1;3D");
        // Application mode is on here, yet the modified arrow keeps its CSI form, as in the Shift
        // row above.
        QTest::newRow("ctrl-left") << int(Qt::Key_Left) << kCtrl << e << e << true << b("\x1b[1;5D");
        QTest::newRow("ctrl-alt-shift-right")
            << int(Qt::Key_Right) << (kCtrl | kAlt | kShift) << e << e << false << b("\x1b[1;8C");
        QTest::newRow("ctrl-shift-down") << int(Qt::Key_Down) << (kCtrl | kShift) << e << e << false << b("\x1b[1;6B");
        // If the keypad flag counted as a modifier, this arrow would take the longer "1;p" form.
        QTest::newRow("keypad arrow") << int(Qt::Key_Up) << kPad << e << e << false << b("\x1b[A");

        // Function keys, plain and with modifiers (F6 is 17, F11 is 23).
        QTest::newRow("f1") << int(Qt::Key_F1) << 0 << e << e << false << b("\x1bOP");
        QTest::newRow("f4") << int(Qt::Key_F4) << 0 << e << e << false << b("\x1bOS");
        QTest::newRow("f5") << int(Qt::Key_F5) << 0 << e << e << false << b("\x1b[15~");
        QTest::newRow("f6") << int(Qt::Key_F6) << 0 << e << e << false << b("\x1b[17~");
        QTest::newRow("f11") << int(Qt::Key_F11) << 0 << e << e << false << b("\x1b[23~");
        QTest::newRow("f12") << int(Qt::Key_F12) << 0 << e << e << false << b("\x1b[24~");
        // F1 to F4 end in a letter, P to S. With a modifier they change from ESC O to CSI and need
        // the filler 1 before the modifier number.
        QTest::newRow("shift-f1") << int(Qt::Key_F1) << kShift << e << e << false << b("\x1b[1;2P");
        // Keys ending in "~" already carry a number, so the modifier comes second: 15 for F5, then
        // 5 for Ctrl.
        QTest::newRow("ctrl-f5") << int(Qt::Key_F5) << kCtrl << e << e << false << b("\x1b[15;5~");
        QTest::newRow("alt-f12") << int(Qt::Key_F12) << kAlt << e << e << false << b("\x1b[24;3~");
        QTest::newRow("ctrl-alt-f10") << int(Qt::Key_F10) << (kCtrl | kAlt) << e << e << false << b("\x1b[21;7~");
        // The tested function keys end at F12; F13 must yield no value rather than an empty or
        // guessed sequence.
        QTest::newRow("f13") << int(Qt::Key_F13) << 0 << e << e << false << none;

        // Editing keys.
        QTest::newRow("home") << int(Qt::Key_Home) << 0 << e << e << false << b("\x1b[H");
        QTest::newRow("end") << int(Qt::Key_End) << 0 << e << e << false << b("\x1b[F");
        // Home has a letter form and follows the arrow pattern, while the paging keys below follow
        // the "~" pattern.
        QTest::newRow("ctrl-home") << int(Qt::Key_Home) << kCtrl << e << e << false << b("\x1b[1;5H");
        QTest::newRow("page up") << int(Qt::Key_PageUp) << 0 << e << e << false << b("\x1b[5~");
        QTest::newRow("shift-page down") << int(Qt::Key_PageDown) << kShift << e << e << false << b("\x1b[6;2~");
        QTest::newRow("delete") << int(Qt::Key_Delete) << 0 << e << e << false << b("\x1b[3~");
        QTest::newRow("shift-delete keeps no modifier") << int(Qt::Key_Delete) << kShift << e << e << false << b("\x1b[3~");
        QTest::newRow("insert") << int(Qt::Key_Insert) << 0 << e << e << false << b("\x1b[2~");
        // Insert does report its modifier, in contrast to Delete in the rows above.
        QTest::newRow("ctrl-insert") << int(Qt::Key_Insert) << kCtrl << e << e << false << b("\x1b[2;5~");
        // The press carries the text BS (0x08), but DEL (0x7f) must go out, so the key has to be
        // recognised before its text is used.
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << 0 << QStringLiteral("\b") << e << false << b("\x7f");
        // No ESC prefix here, unlike Alt with a character further down.
        QTest::newRow("alt-backspace") << int(Qt::Key_Backspace) << kAlt << e << e << false << b("\x7f");
        QTest::newRow("escape") << int(Qt::Key_Escape) << 0 << QStringLiteral("\x1b") << e << false << b("\x1b");
        QTest::newRow("return") << int(Qt::Key_Return) << 0 << QStringLiteral("\r") << e << false << b("\r");
        QTest::newRow("shift-return") << int(Qt::Key_Return) << kShift << QStringLiteral("\r") << e << false << b("\r");
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << kPad << QStringLiteral("\r") << e << false << b("\r");
        QTest::newRow("tab") << int(Qt::Key_Tab) << 0 << QStringLiteral("\t") << e << false << b("\t");
        // The text is empty, so the tab byte can only come from the key code.
        QTest::newRow("ctrl-tab") << int(Qt::Key_Tab) << kCtrl << e << e << false << b("\t");

        // Backtab, whatever else is held.
        QTest::newRow("backtab") << int(Qt::Key_Backtab) << kShift << e << e << false << b("\x1b[Z");
        // Shift+Tab may arrive as Key_Backtab or as Key_Tab with Shift, and both must give CSI Z.
        QTest::newRow("shift-tab") << int(Qt::Key_Tab) << kShift << e << e << false << b("\x1b[Z");
        QTest::newRow("ctrl-backtab") << int(Qt::Key_Backtab) << (kCtrl | kShift) << e << e << false << b("\x1b[Z");
        QTest::newRow("alt-backtab") << int(Qt::Key_Backtab) << (kAlt | kShift) << e << e << false << b("\x1b[Z");

        // Keypad digits type their characters.
        QTest::newRow("keypad 7") << int(Qt::Key_7) << kPad << QStringLiteral("7") << QStringLiteral("7") << false << b("7");

        // Control combinations.
        QTest::newRow("ctrl-c") << int(Qt::Key_C) << kCtrl << QStringLiteral("\x03") << QStringLiteral("c") << false << b("\x03");
        // A control byte is the low five bits of the character: "C" is 0x43 and "c" is 0x63, and
        // both give 0x03. Shift therefore makes no difference.
        QTest::newRow("ctrl-shift-c char") << int(Qt::Key_C) << (kCtrl | kShift) << e << QStringLiteral("C") << false << b("\x03");
        // The same rule covers the punctuation from "@" to "_": "[" is 0x5b and becomes 0x1b, the
        // same byte as Escape.
        QTest::newRow("ctrl-[") << int(Qt::Key_BracketLeft) << kCtrl << e << QStringLiteral("[") << false << b("\x1b");
        QTest::newRow("ctrl-backslash") << int(Qt::Key_Backslash) << kCtrl << e << QStringLiteral("\\") << false << b("\x1c");
        QTest::newRow("ctrl-]") << int(Qt::Key_BracketRight) << kCtrl << e << QStringLiteral("]") << false << b("\x1d");
        // Ctrl+Space sends one NUL byte. b("\0") would give an empty array, hence the explicit
        // length of 1.
        QTest::newRow("ctrl-space") << int(Qt::Key_Space) << kCtrl << e << QStringLiteral(" ") << false << std::optional<QByteArray>(QByteArray(1, '\0'));
        QTest::newRow("ctrl-shift-2 (@)") << int(Qt::Key_At) << (kCtrl | kShift) << e << QStringLiteral("@") << false << std::optional<QByteArray>(QByteArray(1, '\0'));
        // "?" is 0x3f, whose low five bits would give 0x1f. It is an exception that maps to DEL.
        QTest::newRow("ctrl-?") << int(Qt::Key_Question) << (kCtrl | kShift) << e << QStringLiteral("?") << false << b("\x7f");
        QTest::newRow("ctrl-_") << int(Qt::Key_Underscore) << (kCtrl | kShift) << e << QStringLiteral("_") << false << b("\x1f");
        // "/" (0x2f) and "2" (0x32) lie outside the "@" to "_" range and have no special mapping,
        // so nothing is sent.
        QTest::newRow("ctrl-/") << int(Qt::Key_Slash) << kCtrl << e << QStringLiteral("/") << false << none;
        QTest::newRow("ctrl-2") << int(Qt::Key_2) << kCtrl << e << QStringLiteral("2") << false << none;
        QTest::newRow("ctrl without character") << int(Qt::Key_unknown) << kCtrl << e << e << false << none;
        // Both rules combine: "a" first becomes 0x01, then Alt puts ESC in front.
        QTest::newRow("ctrl-alt-a") << int(Qt::Key_A) << (kCtrl | kAlt) << e << QStringLiteral("a") << false << b("\x1b\x01");

        // Alt is Meta: an ESC prefix.
        QTest::newRow("alt-a") << int(Qt::Key_A) << kAlt << QStringLiteral("a") << QStringLiteral("a") << false << b("\x1b" "a");
        QTest::newRow("alt-shift-x") << int(Qt::Key_X) << (kAlt | kShift) << QStringLiteral("X") << QStringLiteral("X") << false << b("\x1bX");
        QTest::newRow("alt-. ") << int(Qt::Key_Period) << kAlt << QStringLiteral(".") << QStringLiteral(".") << false << b("\x1b.");
        // Without a character there must be no lone ESC, which a program would take for the Escape
        // key.
        QTest::newRow("alt without character") << int(Qt::Key_unknown) << kAlt << e << e << false << none;

        // The desktop's Super key never types into the terminal.
        QTest::newRow("super-c") << int(Qt::Key_C) << kSuper << QStringLiteral("c") << QStringLiteral("c") << false << none;
        // Super also blocks keys that have a sequence of their own, so it has to be tested before
        // the arrow and Tab rules.
        QTest::newRow("super-up") << int(Qt::Key_Up) << kSuper << e << e << false << none;
        QTest::newRow("super-shift-tab") << int(Qt::Key_Backtab) << (kSuper | kShift) << e << e << false << none;

        // Characters.
        QTest::newRow("letter") << int(Qt::Key_A) << 0 << QStringLiteral("a") << QStringLiteral("a") << false << b("a");
        QTest::newRow("shift-letter") << int(Qt::Key_A) << kShift << QStringLiteral("A") << QStringLiteral("A") << false << b("A");
        // Text goes out as UTF-8: U+00E9 becomes the two bytes c3 a9.
        QTest::newRow("e acute") << int(Qt::Key_Eacute) << 0 << QStringLiteral("\u00e9") << QStringLiteral("\u00e9") << false << b("\xc3\xa9");
        // The whole text is sent, not only its first character. The literal is split because
        // "\xb4a" would be read as a single hex escape.
        QTest::newRow("dead key, two scalars") << 0 << 0 << QStringLiteral("\u00b4a") << e << false << b("\xc2\xb4" "a");
        // U+F704 is a private-use code that stands for a function key, not for typed text, so it
        // is withheld. The next row fixes that U+F700 is not filtered and goes out as UTF-8.
        QTest::newRow("function-key character") << 0 << 0 << QStringLiteral("\uf704") << e << false << none;
        QTest::newRow("arrow character passes") << 0 << 0 << QStringLiteral("\uf700") << e << false << b("\xef\x9c\x80");
        QTest::newRow("no text") << int(Qt::Key_Shift) << kShift << e << e << false << none;
    }

    // Presence is compared first: a failing QCOMPARE leaves the slot, so the dereference below is
    // reached only when both values exist. Hex keeps control bytes readable in a failure message.
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(QString, ignoring);
        QFETCH(bool, appCursor);
        QFETCH(std::optional<QByteArray>, expected);
        const auto actual = MacRawTerminalKeyEncoder::bytes(press(key, modifiers, text, ignoring), appCursor);
        QCOMPARE(actual.has_value(), expected.has_value());
        if (expected)
            QCOMPARE(actual->toHex(' '), expected->toHex(' '));
    }

    void bracketedPaste_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("mode");
        QTest::addColumn<QByteArray>("expected");
        // With the mode off the text passes through without markers, line feed included.
        QTest::newRow("off: unchanged") << QStringLiteral("ls\n") << false << QByteArray("ls\n");
        QTest::newRow("on: wrapped once") << QStringLiteral("ls\n") << true << QByteArray("\x1b[200~ls\n\x1b[201~");
        QTest::newRow("tabs and line ends kept")
            << QStringLiteral("a\tb\r\nc") << true << QByteArray("\x1b[200~a\tb\r\nc\x1b[201~");
        // Only the ESC byte is dropped. The rest of the marker, "[201~", stays as ordinary text,
        // which can no longer end the paste.
        QTest::newRow("embedded end marker cannot end the paste")
            << QStringLiteral("true\x1b[201~\nrm -rf x\n") << true << QByteArray("\x1b[200~true[201~\nrm -rf x\n\x1b[201~");
        // U+009B is the one-character form of ESC [, so it has to go as well; "201~" remains.
        QTest::newRow("8-bit CSI end marker")
            << QStringLiteral("a\u009b201~b") << true << QByteArray("\x1b[200~a201~b\x1b[201~");
        QTest::newRow("other controls dropped, DEL and text kept")
            << QStringLiteral("a\x03\x04\x7f\u00e9") << true << QByteArray("\x1b[200~a\x7f\xc3\xa9\x1b[201~");
        // An empty paste still gets both markers.
        QTest::newRow("empty") << QString() << true << QByteArray("\x1b[200~\x1b[201~");
    }

    void bracketedPaste()
    {
        QFETCH(QString, text);
        QFETCH(bool, mode);
        QFETCH(QByteArray, expected);
        const QByteArray actual = MacRawTerminalKeyEncoder::wrapForBracketedPaste(text, mode);
        QCOMPARE(actual.toHex(' '), expected.toHex(' '));
        // Only wrapped output promises this; with the mode off the text is passed on as it is.
        if (mode) {
            // Exactly one end marker, the last bytes.
            QCOMPARE(actual.count("\x1b[201~"), 1);
            QVERIFY(actual.endsWith("\x1b[201~"));
        }
    }

    // Paths follow a stricter rule than pastes: tab, line feed and DEL are removed too, because a
    // path is typed without surrounding markers.
    void typedPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << QStringLiteral("/tmp/a b.png") << QStringLiteral("/tmp/a b.png");
        // Characters are removed, not replaced, so the parts on both sides of the line feed join
        // into "x.pngrm".
        QTest::newRow("line feed cannot run a command")
            << QStringLiteral("/tmp/x.png\nrm -rf ~\n") << QStringLiteral("/tmp/x.pngrm -rf ~");
        // ESC and BEL go, and the printable remainder of each sequence stays.
        QTest::newRow("escape sequences removed")
            << QStringLiteral("/tmp/\x1b[201~\x1b]0;t\x07x") << QStringLiteral("/tmp/[201~]0;tx");
        QTest::newRow("tab, DEL, C1") << QStringLiteral("/a\tb\x7f\u009bc") << QStringLiteral("/abc");
        // U+00E9 lies just above the C1 controls (0x80 to 0x9f), so a filter that dropped
        // everything beyond ASCII would fail here.
        QTest::newRow("non-Latin kept") << QStringLiteral("/home/\u3042/\u00e9.png") << QStringLiteral("/home/\u3042/\u00e9.png");
    }

    void typedPaths()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(MacRawTerminalKeyEncoder::pathAsTypedText(path), expected);
    }
};

VORLIX_TEST_MAIN_CORE(MacRawTerminalKeyEncoderTest)
#include "MacRawTerminalKeyEncoderTest.moc"
