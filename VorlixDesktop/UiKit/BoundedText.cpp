/*
 * Shortens a long text to what a view may lay out: the cut falls at the character limit or at the
 * line break that would open one line too many, whichever comes first, then steps back off a
 * surrogate pair.
 */
#include "BoundedText.h"

BoundedText::BoundedText(const QString &whole, qsizetype charLimit, qsizetype lineLimit) : m_whole(whole)
{
    qsizetype end = qMin(whole.size(), qMax<qsizetype>(0, charLimit));
    qsizetype lines = 1;
    for (qsizetype i = 0; i < end; ++i) {
        // With a lineLimit of 2, "a\nb\nc" is cut at index 3, so the break itself is left out.
        if (whole.at(i) == QLatin1Char('\n') && ++lines > lineLimit) {
            end = i;
            break;
        }
    }
    end = cutPoint(whole, end);
    m_shown = end == whole.size() ? whole : whole.left(end);
}

qsizetype BoundedText::cutPoint(const QString &text, qsizetype at)
{
    if (at <= 0 || at >= text.size())
        return qBound<qsizetype>(0, at, text.size());
    return text.at(at - 1).isHighSurrogate() && text.at(at).isLowSurrogate() ? at - 1 : at;
}

QString BoundedText::head(const QString &text, qsizetype charLimit)
{
    if (text.size() <= charLimit)
        return text;
    return text.left(cutPoint(text, charLimit)) + QChar(0x2026);
}
