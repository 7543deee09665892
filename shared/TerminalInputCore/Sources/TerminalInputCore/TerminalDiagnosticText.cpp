/*
 * Describes key presses, byte lists and texts for diagnostics by class, count or flag instead of
 * content. Each function works on its argument alone and keeps no state.
 */
#include "TerminalDiagnosticText.h"

#include <QList>
#include <QTextBoundaryFinder>

namespace TerminalDiagnosticText {

QString keyLabel(const TerminalKeyPress &press)
{
    switch (press.key) {
    case Qt::Key_Return: return QStringLiteral("Return");
    case Qt::Key_Enter: return QStringLiteral("Enter");
    case Qt::Key_Tab: return QStringLiteral("Tab");
    case Qt::Key_Backtab: return QStringLiteral("Backtab");
    case Qt::Key_Backspace: return QStringLiteral("Backspace");
    case Qt::Key_Escape: return QStringLiteral("Escape");
    case Qt::Key_Up: return QStringLiteral("Up");
    case Qt::Key_Down: return QStringLiteral("Down");
    case Qt::Key_Left: return QStringLiteral("Left");
    case Qt::Key_Right: return QStringLiteral("Right");
    case Qt::Key_Home: return QStringLiteral("Home");
    case Qt::Key_End: return QStringLiteral("End");
    case Qt::Key_PageUp: return QStringLiteral("PageUp");
    case Qt::Key_PageDown: return QStringLiteral("PageDown");
    case Qt::Key_Delete: return QStringLiteral("Delete");
    case Qt::Key_Insert: return QStringLiteral("Insert");
    default: break;
    }
    // Tested before the text, so a function key that carries text still gets its number: F5 is
    // Key_F1 + 4 and gives 5.
    if (press.key >= Qt::Key_F1 && press.key <= Qt::Key_F35)
        return QStringLiteral("F") + QString::number(press.key - Qt::Key_F1 + 1);
    // Qt's non-character keys start at 0x01000000, so a character key is recognised by its code
    // even when a modifier leaves both texts empty.
    if (!press.text.isEmpty() || !press.textIgnoringModifiers.isEmpty() || (press.key >= 0x20 && press.key < 0x01000000))
        return QStringLiteral("printable");
    return QStringLiteral("special");
}

QString modifiers(const TerminalKeyPress &press)
{
    return QString::number(press.modifiers.toInt());
}

QString redactedBytes(const std::optional<QByteArray> &bytes)
{
    if (!bytes || bytes->isEmpty())
        return QStringLiteral("nil");
    QString out;
    for (const char c : *bytes) {
        const auto byte = quint8(c);
        if (!out.isEmpty())
            out += QLatin1Char(' ');
        // A character of several UTF-8 bytes shows as several masks: é gives "** **".
        if (byte < 0x20 || byte == 0x7F)
            out += QStringLiteral("0x%1").arg(byte, 2, 16, QLatin1Char('0'));
        else
            out += QStringLiteral("**");
    }
    return out;
}

QString widthClass(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("empty");
    // Decoding to code points joins a surrogate pair first, so an emoji is one value above U+FFFF
    // and counts as other. front() needs the empty check above.
    const char32_t first = text.toUcs4().front();
    if (first >= 0x20 && first <= 0x7E)
        return QStringLiteral("halfwidth");
    if (first >= 0xFF00 && first <= 0xFFEF)
        return QStringLiteral("fullwidth");
    return QStringLiteral("other");
}

qsizetype characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // The finder returns -1 past the end, which stops the loop; an e followed by a combining
    // accent counts once.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace TerminalDiagnosticText
