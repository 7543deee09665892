#include "PaneTypedLines.h"

#include <algorithm>

namespace {

// The length of an input line after `bytes` were typed on it: characters add,
// erasing takes away, Return, Ctrl+C and Ctrl+U end or clear it, and a
// control sequence (an arrow key) moves without changing it.
int lineAfter(int length, const QByteArray &bytes)
{
    if (bytes.startsWith('\x1b'))
        return length;
    for (const char byte : bytes) {
        switch (byte) {
        case '\r':
        case '\n':
        case '\x03':
        case '\x15':
            length = 0;
            break;
        case '\x08':
        case '\x7f':
            length = std::max(0, length - 1);
            break;
        default:
            // A UTF-8 character counts once, at its first byte.
            if ((byte & 0xC0) != 0x80)
                ++length;
        }
    }
    return length;
}

// The bytes a terminal sends for a tmux key name; an escape for the keys that
// only move (arrows, Escape) and for names not known here.
QByteArray keyBytes(const QString &keyName)
{
    if (keyName == QLatin1String("Enter"))
        return "\r";
    if (keyName == QLatin1String("Tab"))
        return "\t";
    if (keyName == QLatin1String("BSpace"))
        return "\x7f";
    if (keyName.size() == 3 && keyName.startsWith(QLatin1String("C-")) && keyName.at(2).isLetter())
        return QByteArray(1, char(keyName.at(2).toLower().toLatin1() - 'a' + 1));
    if (keyName.size() == 1 && keyName.at(0).unicode() >= 0x20)
        return keyName.toUtf8();
    return "\x1b";
}

} // namespace

void PaneTypedLines::promptShown(const QString &paneId, const QString &promptId)
{
    Line &line = m_lines[paneId];
    if (line.promptId != promptId)
        line = Line{promptId, 0};
}

void PaneTypedLines::noteTyped(const QString &paneId, const QByteArray &bytes)
{
    const auto line = m_lines.find(paneId);
    if (line != m_lines.end())
        line->length = lineAfter(line->length, bytes);
}

void PaneTypedLines::noteKey(const QString &paneId, const QString &keyName)
{
    noteTyped(paneId, keyBytes(keyName));
}

bool PaneTypedLines::lineBegun(const QString &paneId, const QString &promptId) const
{
    const auto line = m_lines.constFind(paneId);
    return line != m_lines.cend() && line->promptId == promptId && line->length > 0;
}
