/*
 * Cuts the blank rows off the end of a capture by walking back line by line until a row with
 * visible content stops it. Blank rows above that one stay.
 */
#include "ScreenCapture.h"

#include <QStringView>

namespace {

// Nothing but spaces, tabs, carriage returns and complete colour codes (ESC [ ... m).
bool isBlankRow(QStringView line)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == u' ' || c == u'\t' || c == u'\r')
            continue;
        if (c != u'\x1b' || i + 1 >= line.size() || line.at(i + 1) != u'[')
            return false;
        qsizetype end = i + 2;
        while (end < line.size() && (line.at(end).isDigit() || line.at(end) == u';' || line.at(end) == u':'))
            ++end;
        if (end >= line.size() || line.at(end) != u'm')
            return false;
        // Leaves i on the closing m; the loop's increment then steps past it.
        i = end;
    }
    return true;
}

} // namespace

namespace ScreenCapture {

QString withoutBlankRowsBelow(const QString &capture)
{
    qsizetype end = capture.size();
    while (end > 0) {
        // For "ls\n  \n", end goes from 6 to 5 to 2, and "ls" remains.
        const qsizetype lineStart = capture.lastIndexOf(u'\n', end - 1) + 1;
        if (!isBlankRow(QStringView(capture).mid(lineStart, end - lineStart)))
            break;
        end = lineStart > 0 ? lineStart - 1 : 0;
    }
    return end == capture.size() ? capture : capture.left(end);
}

} // namespace ScreenCapture
