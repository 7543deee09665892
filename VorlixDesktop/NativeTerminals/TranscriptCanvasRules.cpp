/*
 * Computes the canvas's line, scroll and trim decisions from plain values, keeping no state and
 * touching no document, so each result depends on the arguments alone.
 */
#include "TranscriptCanvasRules.h"

#include <algorithm>

namespace TranscriptCanvasRules {

namespace {
bool isRuleFill(QChar c)
{
    switch (c.unicode()) {
    case 0x2500:
    case 0x2501:
    case 0x2504:
    case 0x2505:
    case 0x2508:
    case 0x2509:
    case 0x2550:
    case 0x254C:
    case 0x254D:
        return true;
    default:
        return false;
    }
}
} // namespace

// A line of spaces alone gives false, because at least one fill character must be seen; ASCII
// hyphens are not fill characters, so "---" fails at its first one.
bool isRuleLine(const QString &plain)
{
    bool sawRule = false;
    for (const QChar c : plain) {
        if (isRuleFill(c))
            sawRule = true;
        else if (c != QLatin1Char(' '))
            return false;
    }
    return sawRule;
}

double pinThreshold(double fontSize)
{
    return std::max(3.0 * fontSize, 24.0);
}

bool isAtBottom(double contentHeight, double contentY, double viewHeight, double fontSize)
{
    // With a font size of 13 the threshold is 39, so content 1000 high in a view of 400 counts as
    // at the bottom from contentY 561 on.
    return contentHeight - pinThreshold(fontSize) <= contentY + viewHeight;
}

QStringList cappedBacklog(const QStringList &current, const QStringList &appending, qsizetype cap)
{
    QStringList all = current + appending;
    if (all.size() > cap)
        all.remove(0, all.size() - cap);
    return all;
}

std::optional<TrimPlan> planTrim(qsizetype trimmed, const QList<qsizetype> &lineLengths, qsizetype storageLength)
{
    if (trimmed < 1)
        return std::nullopt;
    const qsizetype lines = std::min(trimmed, lineLengths.size());
    qsizetype length = 0;
    for (qsizetype i = 0; i < lines; ++i)
        length += lineLengths.at(i);
    // Lengths 5, 7, 3 with two lines trimmed give {12, 2}; if the text holds just 10 characters
    // the plan is {10, 2}, so the line count stays while the length is cut.
    length = std::min(length, storageLength);
    if (length <= 0)
        return std::nullopt;
    return TrimPlan{length, lines};
}

ClampedRange clampRange(qsizetype location, qsizetype length, qsizetype storageLength)
{
    const qsizetype clampedLocation = std::clamp<qsizetype>(location, 0, std::max<qsizetype>(storageLength, 0));
    const qsizetype clampedLength = std::clamp<qsizetype>(length, 0, storageLength - clampedLocation);
    return {clampedLocation, clampedLength, clampedLocation != location || clampedLength != length};
}

} // namespace TranscriptCanvasRules
