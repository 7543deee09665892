/*
 * Works on UTF-16 text without copying it: the trimming and grapheme functions return views into
 * the caller's string, which must outlive them. Trimming and ordering step by whole code points
 * through the two decoding helpers, so a surrogate pair is never split. Decimal parsing stands
 * apart and reports failure as an empty optional.
 */
#include "TextRules.h"

#include <QChar>
#include <QTextBoundaryFinder>

#include <limits>

namespace TextRules {

char32_t codePointAt(QStringView text, qsizetype i, int *length)
{
    // The index must lie inside the text; only the bounds of the second unit are checked here.
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        if (length)
            *length = 2;
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    }
    if (length)
        *length = 1;
    return c.unicode();
}

char32_t codePointBefore(QStringView text, qsizetype end, int *length)
{
    const QChar c = text.at(end - 1);
    if (c.isLowSurrogate() && end >= 2 && text.at(end - 2).isHighSurrogate()) {
        if (length)
            *length = 2;
        return QChar::surrogateToUcs4(text.at(end - 2), c);
    }
    if (length)
        *length = 1;
    return c.unicode();
}

bool isWhiteSpace(char32_t c)
{
    return c == U'\t' || QChar::category(c) == QChar::Separator_Space;
}

bool isWhiteSpaceOrNewline(char32_t c)
{
    return isWhiteSpace(c) || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

namespace {

template <typename Pred>
QStringView trimmedBy(QStringView text, Pred pred)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    int length = 1;
    while (begin < end && pred(codePointAt(text, begin, &length)))
        begin += length;
    // Stops at begin, so text of nothing but white space gives an empty view and no unit is read
    // twice.
    while (end > begin && pred(codePointBefore(text, end, &length)))
        end -= length;
    return text.mid(begin, end - begin);
}

} // namespace

QStringView trimmedWhiteSpace(QStringView text)
{
    return trimmedBy(text, isWhiteSpace);
}

QStringView trimmedWhiteSpaceAndNewlines(QStringView text)
{
    return trimmedBy(text, isWhiteSpaceOrNewline);
}

QList<QStringView> graphemes(QStringView text)
{
    QList<QStringView> out;
    if (text.isEmpty())
        return out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype start = 0;
    // The finder returns the end of the text as its last boundary and then -1, so the final
    // cluster is added before the loop ends.
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        out.append(text.mid(start, next - start));
        start = next;
    }
    return out;
}

qsizetype graphemeCount(QStringView text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QStringView firstGrapheme(QStringView text)
{
    if (text.isEmpty())
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    const qsizetype next = finder.toNextBoundary();
    return next > 0 ? text.left(next) : text;
}

// Decodes pairs before comparing, because raw UTF-16 order differs: U+1F600 starts with unit
// 0xD83D and would sort before U+FF5E, yet here it sorts after it. When one text is a prefix of
// the other, the shorter comes first.
int compareCodePoints(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        int la = 1;
        int lb = 1;
        const char32_t ca = codePointAt(a, i, &la);
        const char32_t cb = codePointAt(b, j, &lb);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        i += la;
        j += lb;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

std::optional<int64_t> parseDecimal(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        ++i;
    }
    // Empty text and a lone sign both end here.
    if (i == text.size())
        return std::nullopt;
    // Accumulate as a negative number so the minimum fits.
    int64_t value = 0;
    constexpr int64_t lowest = std::numeric_limits<int64_t>::min();
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // Tests before multiplying, since signed overflow is undefined. With value at
        // -922337203685477580, a digit 8 passes and lands exactly on the minimum, while 9 makes
        // the bound -922337203685477579 and is refused.
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // The minimum has no positive counterpart, so 9223372036854775808 without a minus is refused
    // before the negation could overflow.
    if (value == lowest)
        return std::nullopt;
    return -value;
}

} // namespace TextRules
