/*
 * Puts a space in the middle of an eight-character code, counting graphemes so that a combined
 * character is neither miscounted nor cut.
 */
#include "RelayPairCode.h"

#include <QList>
#include <QTextBoundaryFinder>

QString RelayPairCode::displayCode() const
{
    QList<qsizetype> boundaries;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, code);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        boundaries.append(at);
    if (boundaries.size() != 8)
        return code;
    // Boundaries are end offsets, so index 3 ends the fourth character: "ABCD1234" has 1 to 8, and
    // the split is at 4.
    const qsizetype split = boundaries.at(3);
    return code.left(split) + QLatin1Char(' ') + code.mid(split);
}
