#include "HistoryHardWrapJoiner.h"

#include <QHash>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>

const QString HistoryHardWrapJoiner::boxDrawing = QStringLiteral("┌┐└┘├┤┬┴┼─│╭╮╰╯═║");
const QString HistoryHardWrapJoiner::terminalEnd =
    QStringLiteral(".!?:;)]}\"\u201d\u2019\u2026\u3002\uff01\uff1f\uff1a\uff1b\u300d\u300f\uff09\u3011");

namespace {

const QChar kEsc(0x1b);
const QString kAssistantOpener = QStringLiteral("\u23fa ");
const QString kInputOpener = QStringLiteral("\u276f ");
const QString kFence = QStringLiteral("```");

char32_t firstScalar(const QString &character)
{
    if (character.isEmpty())
        return 0;
    const QChar high = character.at(0);
    if (high.isHighSurrogate() && character.size() > 1 && character.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(high, character.at(1));
    return high.unicode();
}

bool isCjkIdeograph(char32_t u)
{
    return (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF)
        || (u >= 0x20000 && u <= 0x3FFFD);
}

int scalarWidth(char32_t u)
{
    if ((u >= 0x0300 && u <= 0x036F) || (u >= 0x200B && u <= 0x200F) || (u >= 0x20D0 && u <= 0x20FF)
        || (u >= 0xFE00 && u <= 0xFE0F))
        return 0;
    if ((u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0x303E) || (u >= 0x3041 && u <= 0x4DBF)
        || (u >= 0x4E00 && u <= 0x9FCF) || (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF)
        || (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) || (u >= 0xFFE0 && u <= 0xFFE6)
        || (u >= 0x1F300 && u <= 0x1F64F) || (u >= 0x1F900 && u <= 0x1F9FF) || (u >= 0x20000 && u <= 0x3FFFD))
        return 2;
    return 1;
}

QString joined(const HistoryHardWrapJoiner::Characters &chars, int from, int to)
{
    QString out;
    for (int i = from; i < to; ++i)
        out += chars[size_t(i)];
    return out;
}

bool isTrailingPad(const QString &character)
{
    return character == QLatin1String(" ") || character == QStringLiteral("\u00a0") || character == QLatin1String("\t");
}

// The first word: the text up to its first space.
QString firstWord(const QString &text)
{
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    return space < 0 ? text : text.left(space);
}

bool isPlainContinuation(const HistoryHardWrapJoiner::Line &line)
{
    return !line.isBlank && !line.opener && line.gutter == 2;
}

} // namespace

HistoryHardWrapJoiner::Characters HistoryHardWrapJoiner::characters(const QString &text)
{
    Characters out;
    out.reserve(size_t(text.size()));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (true) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        if (next > start)
            out.push_back(text.mid(start, next - start));
        start = next;
    }
    return out;
}

HistoryHardWrapJoiner::Line::Line(const QString &rawLine) : raw(rawLine)
{
    visible = stripEscapes(raw);
    const Characters chars = characters(visible);
    int end = int(chars.size());
    while (end > 0 && isTrailingPad(chars[size_t(end - 1)]))
        --end;
    trimmed = joined(chars, 0, end);
    while (gutter < trimmed.size() && trimmed.at(gutter) == QLatin1Char(' '))
        ++gutter;
    if (trimmed.startsWith(kAssistantOpener))
        opener = BlockKind::assistant;
    else if (trimmed.startsWith(kInputOpener))
        opener = BlockKind::input;
    // Opener and gutter characters are single-unit clusters: the counts are characters here.
    text = joined(chars, std::min(opener ? 2 : gutter, end), end);
    isBlank = trimmed.isEmpty();
    rawWidth = displayWidth(visible);
    textWidth = displayWidth(text);
}

std::optional<int> HistoryHardWrapJoiner::escapeEnd(int at, const Characters &chars)
{
    const int count = int(chars.size());
    if (at + 1 >= count)
        return std::nullopt;
    const QString &c = chars[size_t(at + 1)];
    if (c == QLatin1String("[")) {
        for (int q = at + 2; q < count; ++q) {
            const char32_t u = firstScalar(chars[size_t(q)]);
            if (u >= 0x40 && u <= 0x7E)
                return q + 1;
        }
        return std::nullopt;
    }
    if (c == QLatin1String("]")) {
        for (int q = at + 2; q < count; ++q) {
            const QString &ch = chars[size_t(q)];
            if (ch == QStringLiteral("\u0007"))
                return q + 1;
            if (ch == QString(kEsc) && q + 1 < count && chars[size_t(q + 1)] == QLatin1String("\\"))
                return q + 2;
        }
        return std::nullopt;
    }
    if (c == QLatin1String("(") || c == QLatin1String(")")) {
        if (at + 2 < count)
            return at + 3;
        return std::nullopt;
    }
    return at + 2;
}

std::optional<int> HistoryHardWrapJoiner::escapeStart(int end, const Characters &chars)
{
    for (int p = end - 1; p >= 0 && end - p <= 64; --p) {
        if (chars[size_t(p)] != QString(kEsc))
            continue;
        // Only the nearest ESC counts.
        if (escapeEnd(p, chars) == end)
            return p;
        return std::nullopt;
    }
    return std::nullopt;
}

QString HistoryHardWrapJoiner::stripEscapes(const QString &text)
{
    if (!text.contains(kEsc))
        return text;
    const Characters chars = characters(text);
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < int(chars.size());) {
        if (chars[size_t(i)] == QString(kEsc)) {
            if (const auto end = escapeEnd(i, chars)) {
                i = *end;
                continue;
            }
        }
        out += chars[size_t(i)];
        ++i;
    }
    return out;
}

int HistoryHardWrapJoiner::displayWidth(const QString &text)
{
    int width = 0;
    for (const char32_t u : text.toUcs4())
        width += scalarWidth(u);
    return width;
}

bool HistoryHardWrapJoiner::isProtected(const QString &text)
{
    const QString t = text.trimmed();
    if (t.startsWith(kFence))
        return true;
    if (t.startsWith(QLatin1Char('|')) && t.endsWith(QLatin1Char('|')))
        return true;
    if ((t.startsWith(QLatin1Char('|')) || t.startsWith(QLatin1Char(':'))) && t.contains(QLatin1String("---")))
        return true;
    for (const QChar box : boxDrawing) {
        if (t.contains(box))
            return true;
    }
    const Characters chars = characters(t);
    if (chars.size() >= 3 && std::all_of(chars.begin(), chars.end(), [](const QString &c) {
            return c == QLatin1String("+") || c == QLatin1String("|") || c == QLatin1String("-");
        }))
        return true;
    return t.startsWith(QStringLiteral("\u23bf"));
}

QString HistoryHardWrapJoiner::stripTrailingPadding(const QString &text)
{
    const Characters chars = characters(text);
    int end = int(chars.size());
    QString movedAside;
    while (end > 0) {
        const QString &last = chars[size_t(end - 1)];
        if (last == QLatin1String(" ") || last == QStringLiteral("\u00a0")) {
            --end;
            continue;
        }
        if (const auto start = escapeStart(end, chars)) {
            movedAside.prepend(joined(chars, *start, end));
            end = *start;
            continue;
        }
        break;
    }
    return joined(chars, 0, end) + movedAside;
}

QString HistoryHardWrapJoiner::stripLeadingSpaces(const QString &text, int count)
{
    if (text.isEmpty() || count < 1)
        return text;
    const Characters chars = characters(text);
    QString prefix;
    int budget = count;
    int at = 0;
    while (at < int(chars.size())) {
        const QString &c = chars[size_t(at)];
        if (c == QLatin1String(" ")) {
            ++at;
            if (--budget == 0)
                break;
            continue;
        }
        if (c == QString(kEsc)) {
            if (const auto end = escapeEnd(at, chars)) {
                prefix += joined(chars, at, *end);
                at = *end;
                continue;
            }
        }
        break;
    }
    return prefix + joined(chars, at, int(chars.size()));
}

QList<HistoryHardWrapJoiner::Join> HistoryHardWrapJoiner::decideJoins(const QList<QString> &rows)
{
    std::vector<Line> lines;
    lines.reserve(size_t(rows.size()));
    for (const QString &row : rows)
        lines.emplace_back(row);
    const int n = int(lines.size());
    QHash<int, int> paragraphWidths;

    const auto paragraphWidth = [&](int i) {
        int s = i;
        while (s > 0 && isPlainContinuation(lines[size_t(s - 1)]))
            --s;
        const auto cached = paragraphWidths.constFind(s);
        if (cached != paragraphWidths.constEnd())
            return *cached;
        int width = 0;
        if (s < n && !lines[size_t(s)].isBlank && (lines[size_t(s)].opener || lines[size_t(s)].gutter == 2)) {
            width = lines[size_t(s)].textWidth + 2;
            for (int j = s + 1; j < n && isPlainContinuation(lines[size_t(j)]); ++j)
                width = std::max(width, lines[size_t(j)].textWidth + 2);
        }
        paragraphWidths.insert(s, width);
        return width;
    };

    QList<Join> joins;
    bool fence = false;
    std::optional<BlockKind> block;
    for (int i = 0; i < n; ++i) {
        const Line &cur = lines[size_t(i)];
        if (cur.isBlank)
            continue;
        fence = fence && !cur.opener && cur.gutter >= 2;
        if (cur.opener)
            block = cur.opener;
        else if (cur.gutter < 2)
            block.reset();
        if (cur.text.startsWith(kFence)) {
            fence = !fence;
            continue;
        }
        if (!block || fence || i == n - 1)
            continue;

        const Line &next = lines[size_t(i + 1)];
        const int w = cur.rawWidth;
        const bool curFull = cur.gutter + cur.textWidth >= w;
        const bool nextFull = next.gutter + next.textWidth >= w;
        const bool padded = w >= 40 && next.rawWidth == w && !(curFull && nextFull);
        if (padded) {
            if (cur.opener ? next.isBlank : (cur.gutter < 2 || next.isBlank))
                continue;
        } else {
            if (cur.opener ? next.isBlank : (cur.gutter != 2 || next.isBlank))
                continue;
        }
        if (next.opener || next.gutter != 2)
            continue;
        if (isProtected(cur.text) || isProtected(next.text))
            continue;
        if (cur.text.isEmpty() || next.text.isEmpty())
            continue;
        const Characters curChars = characters(cur.text);
        const QString &lastChar = curChars.back();
        if (lastChar.size() == 1 && terminalEnd.contains(lastChar.at(0)))
            continue;

        const Characters nextChars = characters(next.text);
        const QString &f = nextChars.front();
        const char32_t fScalar = firstScalar(f);
        const bool lower = fScalar >= 'a' && fScalar <= 'z';
        const bool cjkFirst = isCjkIdeograph(fScalar);
        QString probe;
        if (padded) {
            if (next.text.startsWith(QLatin1String("- ")) || next.text.startsWith(QLatin1String("* "))
                || next.text.startsWith(QStringLiteral("\u2022 ")) || next.text.startsWith(QLatin1String("---")))
                continue;
            if (QChar::isNumber(fScalar) && next.text.contains(QLatin1String(". ")))
                continue;
            probe = cjkFirst ? f : firstWord(next.text);
        } else if (cjkFirst) {
            if (!isCjkIdeograph(firstScalar(lastChar)))
                continue;
            probe = f;
        } else {
            if (!lower)
                continue;
            probe = firstWord(next.text);
        }
        const int indent = cur.opener ? 2 : cur.gutter;
        const int need = indent + cur.textWidth + 1 + displayWidth(probe);
        int limit = 0;
        if (padded) {
            limit = w - 1;
        } else {
            if (block == BlockKind::input)
                continue;
            limit = paragraphWidth(i);
        }
        if (limit >= 40 && limit < need)
            joins.append(Join{i, i + 1});
    }
    return joins;
}

QString HistoryHardWrapJoiner::joinText(const QString &text)
{
    const QString separator = text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    const bool endsWithSeparator = text.endsWith(separator);
    QList<QString> rows = text.split(separator);
    if (endsWithSeparator)
        rows.removeLast();
    const QList<Join> joins = decideJoins(rows);
    QSet<int> joinFirsts;
    for (const Join &j : joins)
        joinFirsts.insert(j.first);

    QStringList out;
    out.reserve(rows.size());
    for (int i = 0; i < int(rows.size()); ++i) {
        QString line = rows.at(i);
        while (joinFirsts.contains(i)) {
            ++i;
            line = stripTrailingPadding(line) + QLatin1Char(' ') + stripLeadingSpaces(rows.at(i), 2);
        }
        out.append(line);
    }
    QString result = out.join(separator);
    if (endsWithSeparator)
        result += separator;
    return result;
}
