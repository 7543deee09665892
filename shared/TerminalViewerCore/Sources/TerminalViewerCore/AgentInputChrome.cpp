/*
 * Finds an input box at the end of captured text by walking upwards from the last line, and cuts
 * it off. stripped() splits the text into lines, trailingChromeRange() looks in turn for footer,
 * bottom rule, prompt line and top rule, and the remaining helpers classify single lines. If one
 * of these parts is not found, there is no range and the text is returned as it came. Nothing is
 * kept between calls except a constant list of hint markers.
 */
#include "AgentInputChrome.h"

#include "TextRules.h"

#include <array>

namespace {

// Counted in lines above the last non-blank one; it bounds the walk on long captures.
constexpr qsizetype kSearchWindow = 400;
constexpr int kMinimumSegments = 12;
constexpr char16_t kBoxSide = u'\u2502';

bool isBlankChar(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\u00A0';
}

bool isHorizontalSegment(char16_t c)
{
    switch (c) {
    case u'\u2500': case u'\u2501': case u'\u2504': case u'\u2505':
    case u'\u2508': case u'\u2509': case u'\u254C': case u'\u254D':
        return true;
    default:
        return false;
    }
}

bool isRuleGlyph(char16_t c)
{
    switch (c) {
    case u'\u256D': case u'\u256E': case u'\u256F': case u'\u2570': case u'\u252C': case u'\u2534':
        return true;
    default:
        return isHorizontalSegment(c);
    }
}

bool isBlankLine(QStringView line)
{
    for (const QChar c : line) {
        if (!isBlankChar(c.unicode()))
            return false;
    }
    return true;
}

bool isHintLine(QStringView line)
{
    static const std::array<QString, 15> markers{
        QStringLiteral("bypass permissions"), QStringLiteral("shift+tab"), QStringLiteral("accept edits"),
        QStringLiteral("auto-accept"), QStringLiteral("plan mode"), QStringLiteral("git:("),
        QStringLiteral("context"), QStringLiteral("for shortcuts"), QStringLiteral("esc to"),
        QStringLiteral("\u23F5"), QStringLiteral("tokens"), QStringLiteral("to interrupt"),
        QStringLiteral("to send"), QStringLiteral("to cycle"), QStringLiteral("\u2191\u2193")};
    // The line is lowercased before matching, so new markers must be written in lowercase.
    const QString lower = line.toString().toLower();
    for (const QString &marker : markers) {
        if (lower.contains(marker))
            return true;
    }
    return false;
}

bool isPromptCaret(QStringView glyph)
{
    return glyph == u"\u276F" || glyph == u">";
}

} // namespace

namespace AgentInputChrome {

// Corners and tees are allowed but not counted: a corner, 12 segments and a corner pass, while 11
// segments between them fail. A tab fails the line.
bool isRule(QStringView line)
{
    int segments = 0;
    for (const QChar qc : line) {
        const char16_t c = qc.unicode();
        if (c == u' ' || c == u'\u00A0')
            continue;
        if (!isRuleGlyph(c))
            return false;
        if (isHorizontalSegment(c))
            ++segments;
    }
    return segments >= kMinimumSegments;
}

QStringView leadingTrimmed(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && isBlankChar(line.at(i).unicode()))
        ++i;
    return line.mid(i);
}

// For "│ > hi" the side and the spaces are skipped and ">" is returned.
QStringView firstInnerGlyph(QStringView line)
{
    QStringView rest = leadingTrimmed(line);
    if (rest.isEmpty())
        return {};
    if (TextRules::firstGrapheme(rest) == QStringView(&kBoxSide, 1))
        rest = leadingTrimmed(rest.mid(1));
    return TextRules::firstGrapheme(rest);
}

std::optional<std::pair<qsizetype, qsizetype>> trailingChromeRange(const QList<QStringView> &lines)
{
    const qsizetype n = lines.size();
    if (n == 0)
        return std::nullopt;
    qsizetype last = n - 1;
    while (last >= 0 && isBlankLine(lines.at(last)))
        --last;
    if (last < 0)
        return std::nullopt;
    const qsizetype lower = std::max<qsizetype>(0, last - kSearchWindow);

    // Bottom of the box: the first line above the footer that is neither blank nor a hint.
    qsizetype bottom = last;
    while (bottom >= lower && (isBlankLine(lines.at(bottom)) || isHintLine(lines.at(bottom))))
        --bottom;
    if (bottom < lower || !isRule(lines.at(bottom)))
        return std::nullopt;

    // Inside of the box, up to its top.
    bool sawCaret = false;
    // Blank lines, caret lines and lines starting with a box side count as inside. The first other
    // line ends the walk and must be the top rule.
    qsizetype top = bottom - 1;
    for (; top >= lower; --top) {
        const QStringView line = lines.at(top);
        if (isBlankLine(line))
            continue;
        if (isPromptCaret(firstInnerGlyph(line))) {
            sawCaret = true;
            continue;
        }
        if (TextRules::firstGrapheme(leadingTrimmed(line)) == QStringView(&kBoxSide, 1))
            continue;
        break;
    }
    // The walk ran out of lines, and top may be -1 here, so this check must precede lines.at(top).
    if (top < lower)
        return std::nullopt;
    // Requiring a caret keeps two plain rules from passing as a box. The range runs to n, so
    // footer and trailing blank lines go too.
    if (sawCaret && isRule(lines.at(top)))
        return std::make_pair(top, n);
    return std::nullopt;
}

QString stripped(const QString &text)
{
    const bool endsWithLineFeed = text.endsWith(QLatin1Char('\n'));
    QString normalized = text;
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalized.remove(QLatin1Char('\r'));
    // The views point into normalized, which must stay alive and unchanged while they are used.
    const QList<QStringView> lines = QStringView(normalized).split(u'\n');
    const auto range = trailingChromeRange(lines);
    if (!range)
        return text;
    QString out;
    for (qsizetype i = 0; i < range->first; ++i) {
        if (i > 0)
            out += QLatin1Char('\n');
        out += lines.at(i);
    }
    if (endsWithLineFeed && !out.isEmpty())
        out += QLatin1Char('\n');
    return out;
}

} // namespace AgentInputChrome
