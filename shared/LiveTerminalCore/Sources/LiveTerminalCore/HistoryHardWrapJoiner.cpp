/*
 * Undoes line breaks that were put into terminal history to fit a width: it decides for each pair
 * of neighbouring rows whether the second continues the first, and joins such rows with one space.
 * Both entry points turn rows into Row records and pass them to one decision function; one returns
 * index pairs, the other rebuilds the text. The Characters class splits text into grapheme
 * clusters and finds where escape sequences end, and the strip functions use it to remove padding
 * without losing those sequences. Rows hold views, so the text they came from must outlive them.
 */
#include "HistoryHardWrapJoiner.h"

#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>

const QString HistoryHardWrapJoiner::boxDrawing = QStringLiteral("┌┐└┘├┤┬┴┼─│╭╮╰╯═║");
// A row whose last character is in this list counts as finished and is not joined to the next.
const QString HistoryHardWrapJoiner::terminalEnd =
    QStringLiteral(".!?:;)]}\"\u201d\u2019\u2026\u3002\uff01\uff1f\uff1a\uff1b\u300d\u300f\uff09\u3011");

namespace {

constexpr char16_t kEsc = 0x1b;
constexpr char16_t kBel = 0x07;
// The furthest escapeStart walks back, in characters. It bounds the cost of each call; a longer
// sequence is not recognised from its end.
constexpr int kEscapeLookBack = 64;
// Both openers are two characters, a sign and a space. The skips of 2 in rowOf and the added 2 in
// the width sums rely on that.
const QString kAssistantOpener = QStringLiteral("\u23fa ");
const QString kInputOpener = QStringLiteral("\u276f ");
const QString kFence = QStringLiteral("```");

// Gives 0 for an empty view, and a surrogate without its partner comes back as its own value.
char32_t firstScalarOf(QStringView character)
{
    if (character.isEmpty())
        return 0;
    const QChar high = character.at(0);
    if (high.isHighSurrogate() && character.size() > 1 && character.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(high, character.at(1));
    return high.unicode();
}

// Ideographs only: kana and Hangul are not included, so they do not get the single-character rule
// for joins.
bool isCjkIdeograph(char32_t u)
{
    return (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF)
        || (u >= 0x20000 && u <= 0x3FFFD);
}

// Terminal columns of one code point: 0 for combining marks, zero-width characters and variation
// selectors, 2 for wide East Asian characters and the listed emoji ranges, else 1.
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

// Whether the code unit forms a grapheme cluster of its own next to
// anything (no cluster rule joins it to a neighbour): below the combining
// marks, the symbol blocks from General Punctuation to Miscellaneous Symbols
// and Arrows (less the zero-width joiners and the combining marks for
// symbols), and the CJK ideographs. A line break inside a line of text
// cannot pair with one that ends it.
bool isUnitCluster(char16_t u)
{
    if (u < 0x0300)
        return true;
    if (u >= 0x2000 && u < 0x2C00)
        return u != 0x200C && u != 0x200D && (u < 0x20D0 || u > 0x20FF);
    return u >= 0x3400 && u <= 0x9FFF;
}

bool isUnit(QStringView character, char16_t unit)
{
    return character.size() == 1 && character.at(0).unicode() == unit;
}

bool isTrailingPad(QStringView character)
{
    return isUnit(character, u' ') || isUnit(character, 0x00a0) || isUnit(character, u'\t');
}

// Surrogates lie outside the accepted ranges, so text with characters beyond the 16-bit range
// takes the slower path through cluster boundaries.
bool allUnitClusters(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return isUnitCluster(c.unicode()); });
}

// The first word: the text up to its first space.
QStringView firstWord(QStringView text)
{
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    return space < 0 ? text : text.left(space);
}

// The first and the last grapheme cluster of a text that is not empty.
QStringView firstCharacter(QStringView text)
{
    if (isUnitCluster(text.front().unicode()))
        return text.left(1);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return text.left(end < 0 ? text.size() : end);
}

QStringView lastCharacter(QStringView text)
{
    if (isUnitCluster(text.back().unicode()))
        return text.right(1);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    const qsizetype start = finder.toPreviousBoundary();
    return text.mid(start < 0 ? 0 : start);
}

// Rows whose layout carries meaning must keep their breaks: code fences, table rows, table
// separators such as ":---", box drawings, and rules of at least three "+", "|" or "-". Outer
// spaces are ignored, so an indented table is protected too.
bool isProtectedText(QStringView text)
{
    const QStringView t = text.trimmed();
    if (t.startsWith(kFence))
        return true;
    if (t.startsWith(QLatin1Char('|')) && t.endsWith(QLatin1Char('|')))
        return true;
    if ((t.startsWith(QLatin1Char('|')) || t.startsWith(QLatin1Char(':'))) && t.contains(QLatin1String("---")))
        return true;
    for (const QChar c : t) {
        // Every box-drawing character the interface uses lies in that block.
        if (c.unicode() >= 0x2500 && c.unicode() <= 0x257F && HistoryHardWrapJoiner::boxDrawing.contains(c))
            return true;
    }
    // A rule: "+", "|" and "-" are clusters of their own, so counting units counts characters.
    if (t.size() >= 3 && std::all_of(t.begin(), t.end(), [](QChar c) {
            return c == QLatin1Char('+') || c == QLatin1Char('|') || c == QLatin1Char('-');
        }))
        return true;
    return t.startsWith(QStringLiteral("\u23bf"));
}

// One row as the join decisions read it. The views point into the row (when
// it holds no escape sequence and every code unit is a cluster of its own,
// the usual case) or into `owned`, this row's own copies.
struct Row {
    // The characters of a QString live apart from the QString object, so growing this list or
    // moving the Row leaves the views valid. Changing a stored string afterwards would not.
    QStringList owned;
    QStringView visible;  // the row without escape sequences
    QStringView trimmed;  // visible without trailing spaces, no-break spaces and tabs
    int gutter = 0;       // leading spaces of trimmed
    QStringView text;     // trimmed without its opener or its gutter
    std::optional<HistoryHardWrapJoiner::BlockKind> opener;
    bool isBlank = true;
    // Columns of the visible row with its trailing padding; two rows padded to the same width show
    // up through this value.
    int rawWidth = 0;
    // Columns of `text` alone, so sums must add the opener or gutter again.
    int textWidth = 0;
};

// Builds the record by one of two ways: plain views when each code unit is a character, or owned
// copies cut at cluster boundaries. Kana, Hangul and characters above the 16-bit range take the
// second way. The result may point into `raw`, which must stay alive as long as the record.
Row rowOf(QStringView raw)
{
    Row row;
    if (raw.contains(QChar(kEsc))) {
        row.owned.append(HistoryHardWrapJoiner::stripEscapes(raw.toString()));
        row.visible = row.owned.constLast();
    } else {
        row.visible = raw;
    }
    // Set to -1 by the slower path, where the text is already cut by characters and waits as the
    // last owned string.
    int textStart = 0;
    if (allUnitClusters(row.visible)) {
        qsizetype end = row.visible.size();
        while (end > 0 && isTrailingPad(row.visible.mid(end - 1, 1)))
            --end;
        row.trimmed = row.visible.left(end);
    } else {
        // Characters (clusters) count here, not code units.
        const HistoryHardWrapJoiner::Characters chars(row.visible.toString());
        int end = chars.size();
        while (end > 0 && isTrailingPad(chars.at(end - 1)))
            --end;
        row.owned.append(chars.mid(0, end));
        row.trimmed = row.owned.constLast();
        // The opener and gutter fields are not set yet, so the start of the text is worked out
        // here: 2 after an opener, otherwise the number of leading spaces.
        const int start = [&] {
            int gutter = 0;
            while (gutter < row.trimmed.size() && row.trimmed.at(gutter) == QLatin1Char(' '))
                ++gutter;
            return row.trimmed.startsWith(kAssistantOpener) || row.trimmed.startsWith(kInputOpener) ? 2 : gutter;
        }();
        row.owned.append(chars.mid(std::min(start, end), end));
        textStart = -1;
    }
    while (row.gutter < row.trimmed.size() && row.trimmed.at(row.gutter) == QLatin1Char(' '))
        ++row.gutter;
    // The test reads the trimmed row, so an opener sign followed by nothing but padding has lost
    // its space and does not count as an opener.
    if (row.trimmed.startsWith(kAssistantOpener))
        row.opener = HistoryHardWrapJoiner::BlockKind::assistant;
    else if (row.trimmed.startsWith(kInputOpener))
        row.opener = HistoryHardWrapJoiner::BlockKind::input;
    if (textStart < 0) {
        row.text = row.owned.constLast();
    } else {
        // Opener and gutter characters are single-unit clusters: the counts are characters here.
        textStart = int(std::min<qsizetype>(row.opener ? 2 : row.gutter, row.trimmed.size()));
        row.text = row.trimmed.mid(textStart);
    }
    row.isBlank = row.trimmed.isEmpty();
    row.rawWidth = HistoryHardWrapJoiner::displayWidth(row.visible);
    row.textWidth = HistoryHardWrapJoiner::displayWidth(row.text);
    return row;
}

// The gutter must be exactly two spaces, the width of an opener, so deeper indented rows end a
// paragraph when its width is measured.
bool isPlainContinuation(const Row &row)
{
    return !row.isBlank && !row.opener && row.gutter == 2;
}

} // namespace

// ---- characters ----------------------------------------------------------------

HistoryHardWrapJoiner::Characters::Characters(const QString &text) : m_text(text)
{
    // Each code unit is a character of its own here, so positions and indices are the same and no
    // boundary table is needed.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return isUnitCluster(c.unicode()); })) {
        m_unitClusters = true;
        m_bounds.clear();
        return;
    }
    m_bounds.reserve(size_t(text.size()) + 1);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, m_text);
    qsizetype start = 0;
    while (true) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        // Adds the end of each character; position 0 is not added here, since a boundary must lie
        // past the previous one.
        if (next > start)
            m_bounds.push_back(next);
        start = next;
    }
}

QStringView HistoryHardWrapJoiner::Characters::at(int i) const
{
    const qsizetype from = bound(i);
    return QStringView(m_text).mid(from, bound(i + 1) - from);
}

QString HistoryHardWrapJoiner::Characters::mid(int from, int to) const
{
    if (to <= from)
        return {};
    const qsizetype begin = bound(from);
    return m_text.mid(begin, bound(to) - begin);
}

bool HistoryHardWrapJoiner::Characters::is(int i, char16_t unit) const
{
    // The range check lets callers ask about positions outside the text, as buildIndex does for
    // the character after the last one.
    return i >= 0 && i < size() && isUnit(at(i), unit);
}

char32_t HistoryHardWrapJoiner::Characters::firstScalar(int i) const
{
    return firstScalarOf(at(i));
}

// Walks backwards once and notes for each position the nearest final character, BEL and ESC "\" at
// or after it, so later searches are single lookups. The value n means "none", and the extra entry
// at n makes a lookup just past the end valid. For ESC[31m (five characters) the entry at 2 is 4,
// the "m".
void HistoryHardWrapJoiner::Characters::buildIndex() const
{
    const int n = size();
    m_nextFinal.assign(size_t(n) + 1, n);
    m_nextBel.assign(size_t(n) + 1, n);
    m_nextStringTerminator.assign(size_t(n) + 1, n);
    for (int q = n - 1; q >= 0; --q) {
        const size_t at = size_t(q);
        const char32_t u = firstScalar(q);
        m_nextFinal[at] = u >= 0x40 && u <= 0x7E ? q : m_nextFinal[at + 1];
        m_nextBel[at] = is(q, kBel) ? q : m_nextBel[at + 1];
        m_nextStringTerminator[at] = is(q, kEsc) && is(q + 1, u'\\') ? q : m_nextStringTerminator[at + 1];
    }
    m_indexed = true;
}

// Gives the index just past the sequence that begins at `start`, or none if the text ends first.
// The caller must make sure that an ESC stands at `start`; it is not checked here.
std::optional<int> HistoryHardWrapJoiner::Characters::escapeEnd(int start) const
{
    const int n = size();
    if (start < 0 || start + 1 >= n)
        return std::nullopt;
    const QStringView c = at(start + 1);
    const bool control = isUnit(c, u'[');
    const bool command = isUnit(c, u']');
    if (control || command) {
        if (start + 2 >= n)
            return std::nullopt;
        if (!m_indexed)
            buildIndex();
        // The search starts after the bracket, because "[" itself lies in the range of final
        // characters and would end the sequence at once. ESC[31m gives 4 + 1 = 5.
        const size_t from = size_t(start) + 2;
        if (control) {
            const int q = m_nextFinal[from];
            return q < n ? std::optional<int>(q + 1) : std::nullopt;
        }
        // An operating-system command ends at a BEL or at ESC "\", whichever comes first.
        const int bel = m_nextBel[from];
        const int terminator = m_nextStringTerminator[from];
        // If neither ending exists both values equal n, so this test and the next fail and the
        // sequence counts as unfinished. ESC "\" takes two characters, hence the + 2 below.
        if (bel < terminator)
            return bel + 1;
        if (terminator < n)
            return terminator + 2;
        return std::nullopt;
    }
    // These sequences have exactly one character after the parenthesis, three in all.
    if (isUnit(c, u'(') || isUnit(c, u')')) {
        if (start + 2 < n)
            return start + 3;
        return std::nullopt;
    }
    // Any other character after ESC completes a sequence of two.
    return start + 2;
}

// ---- text helpers --------------------------------------------------------------

std::optional<int> HistoryHardWrapJoiner::escapeEnd(int at, const Characters &chars)
{
    return chars.escapeEnd(at);
}

// Finds the sequence that ends exactly at `end`. In "ab" followed by ESC[0m and end 6, the walk
// meets ESC at 2, whose sequence ends at 6, so the answer is 2. If the nearest ESC ends elsewhere,
// the characters before `end` are ordinary text.
std::optional<int> HistoryHardWrapJoiner::escapeStart(int end, const Characters &chars)
{
    for (int p = end - 1; p >= 0 && end - p <= kEscapeLookBack; --p) {
        if (!chars.is(p, kEsc))
            continue;
        // Only the nearest ESC counts.
        if (chars.escapeEnd(p) == end)
            return p;
        return std::nullopt;
    }
    return std::nullopt;
}

QString HistoryHardWrapJoiner::stripEscapes(const QString &text)
{
    if (!text.contains(QChar(kEsc)))
        return text;
    const Characters chars(text);
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < chars.size();) {
        // An unfinished sequence has no known end, so its ESC is copied like any other character
        // and nothing after it is lost.
        if (chars.is(i, kEsc)) {
            if (const auto end = chars.escapeEnd(i)) {
                i = *end;
                continue;
            }
        }
        out += chars.at(i);
        ++i;
    }
    return out;
}

// Adds up code points, not clusters. Control characters count one column each, so escape sequences
// must be removed beforehand, as rowOf does. "a日" gives 1 + 2 = 3.
int HistoryHardWrapJoiner::displayWidth(QStringView text)
{
    int width = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        char32_t u = c.unicode();
        if (u < 0x0300) {
            ++width;
            continue;
        }
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            u = QChar::surrogateToUcs4(c, text.at(++i));
        width += scalarWidth(u);
    }
    return width;
}

bool HistoryHardWrapJoiner::isProtected(const QString &text)
{
    return isProtectedText(text);
}

// Walks back from the end, dropping spaces and no-break spaces and setting complete escape
// sequences aside, until it meets something else. "ab", a space, ESC[0m and two spaces become "ab"
// and ESC[0m: the padding on both sides goes, but the style reset stays. Tabs are kept here.
QString HistoryHardWrapJoiner::stripTrailingPadding(const QString &text)
{
    const Characters chars(text);
    int end = chars.size();
    // Escape sequences moved aside, last first.
    std::vector<std::pair<int, int>> movedAside;
    while (end > 0) {
        const QStringView last = chars.at(end - 1);
        if (isUnit(last, u' ') || isUnit(last, 0x00a0)) {
            --end;
            continue;
        }
        if (const auto start = escapeStart(end, chars)) {
            movedAside.emplace_back(*start, end);
            end = *start;
            continue;
        }
        break;
    }
    QString out = chars.mid(0, end);
    // The sequences were collected from the end, so they are added in reverse to regain their
    // order in the text.
    for (auto it = movedAside.rbegin(); it != movedAside.rend(); ++it)
        out += chars.mid(it->first, it->second);
    return out;
}

// Removes up to `count` leading spaces, also those behind escape sequences, and keeps the
// sequences in front of the rest. With count 2, ESC[2m followed by three spaces and "hi" keeps one
// space.
QString HistoryHardWrapJoiner::stripLeadingSpaces(const QString &text, int count)
{
    // A count below 1 must leave here: the budget would go past zero without ever equalling it,
    // and all leading spaces would be removed.
    if (text.isEmpty() || count < 1)
        return text;
    const Characters chars(text);
    QString prefix;
    int budget = count;
    int at = 0;
    while (at < chars.size()) {
        if (chars.is(at, u' ')) {
            ++at;
            if (--budget == 0)
                break;
            continue;
        }
        if (chars.is(at, kEsc)) {
            if (const auto end = chars.escapeEnd(at)) {
                prefix += chars.mid(at, *end);
                at = *end;
                continue;
            }
        }
        break;
    }
    return prefix + chars.mid(at, chars.size());
}

// ---- lines and joins -----------------------------------------------------------

HistoryHardWrapJoiner::Line::Line(const QString &rawLine) : raw(rawLine)
{
    // Copies the views into strings, because those that point into the Row's own storage end with
    // this local.
    const Row row = rowOf(raw);
    visible = row.visible.toString();
    trimmed = row.trimmed.toString();
    gutter = row.gutter;
    text = row.text.toString();
    opener = row.opener;
    isBlank = row.isBlank;
    rawWidth = row.rawWidth;
    textWidth = row.textWidth;
}

namespace {

// Which row joins the next: the decisions over all rows.
std::vector<bool> decide(const std::vector<Row> &lines)
{
    const int n = int(lines.size());
    // Entry i says that row i + 1 continues row i. The last entry stays false, and joinText relies
    // on that to stop its loop inside the list.
    std::vector<bool> joinsNext(size_t(n), false);

    // Where the paragraph of each line starts: walking back over the plain
    // continuation lines before it (the line itself is not looked at).
    std::vector<int> paragraphStart(size_t(n), 0);
    // An opener at row 0 and plain rows at 1 and 2 give the starts 0, 1 and 1. The opener row is
    // thus measured together with the rows after it, the plain rows without the opener.
    for (int i = 1; i < n; ++i)
        paragraphStart[size_t(i)] = isPlainContinuation(lines[size_t(i - 1)]) ? paragraphStart[size_t(i - 1)] : i;
    // Each paragraph's width is measured once, on first use.
    std::vector<int> paragraphWidths(size_t(n), -1);
    const auto paragraphWidth = [&](int i) {
        const int s = paragraphStart[size_t(i)];
        int &width = paragraphWidths[size_t(s)];
        // -1 means not measured yet. A measured 0 means that no paragraph begins there, and it
        // later fails the minimum of 40 columns.
        if (width >= 0)
            return width;
        width = 0;
        const Row &first = lines[size_t(s)];
        if (!first.isBlank && (first.opener || first.gutter == 2)) {
            // The 2 puts back the columns of the opener or gutter, which textWidth leaves out.
            width = first.textWidth + 2;
            for (int j = s + 1; j < n && isPlainContinuation(lines[size_t(j)]); ++j)
                width = std::max(width, lines[size_t(j)].textWidth + 2);
        }
        return width;
    };

    using BlockKind = HistoryHardWrapJoiner::BlockKind;
    bool fence = false;
    // The kind of block the current row belongs to. Blank rows leave this and `fence` unchanged;
    // rows outside a block are not joined.
    std::optional<BlockKind> block;
    for (int i = 0; i < n; ++i) {
        const Row &cur = lines[size_t(i)];
        if (cur.isBlank)
            continue;
        // A fence without a closing mark ends at the next opener or at a row indented by less than
        // two spaces, so it cannot block joins for the rest of the history.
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

        const Row &next = lines[size_t(i + 1)];
        const int w = cur.rawWidth;
        const bool curFull = cur.gutter + cur.textWidth >= w;
        const bool nextFull = next.gutter + next.textWidth >= w;
        // Two rows filled with spaces to the same width of at least 40 columns reveal the width
        // they were laid out for. If both are full of text, equal widths prove no padding, and the
        // stricter rules apply.
        const bool padded = w >= 40 && next.rawWidth == w && !(curFull && nextFull);
        if (padded) {
            // In padded rows the current row may be indented by two or more spaces, otherwise by
            // exactly two. An opener row only needs a next row that is not blank.
            if (cur.opener ? next.isBlank : (cur.gutter < 2 || next.isBlank))
                continue;
        } else {
            if (cur.opener ? next.isBlank : (cur.gutter != 2 || next.isBlank))
                continue;
        }
        if (next.opener || next.gutter != 2)
            continue;
        if (isProtectedText(cur.text) || isProtectedText(next.text))
            continue;
        if (cur.text.isEmpty() || next.text.isEmpty())
            continue;
        const QStringView lastChar = lastCharacter(cur.text);
        if (lastChar.size() == 1 && HistoryHardWrapJoiner::terminalEnd.contains(lastChar.at(0)))
            continue;

        const QStringView f = firstCharacter(next.text);
        const char32_t fScalar = firstScalarOf(f);
        const bool lower = fScalar >= 'a' && fScalar <= 'z';
        const bool cjkFirst = isCjkIdeograph(fScalar);
        // The least part of the next row that could have stood on the current one: a word, or a
        // single ideograph, since such text can break between any two characters.
        QStringView probe;
        if (padded) {
            // List markers and rules begin a row of their own, however full the row above is.
            if (next.text.startsWith(QLatin1String("- ")) || next.text.startsWith(QLatin1String("* "))
                || next.text.startsWith(QStringLiteral("\u2022 ")) || next.text.startsWith(QLatin1String("---")))
                continue;
            // Catches numbered items such as "2. next"; the ". " may stand anywhere in the row,
            // not just after the number.
            if (QChar::isNumber(fScalar) && next.text.contains(QLatin1String(". ")))
                continue;
            probe = cjkFirst ? f : firstWord(next.text);
        } else if (cjkFirst) {
            if (!isCjkIdeograph(firstScalarOf(lastChar)))
                continue;
            probe = f;
        } else {
            // Without a known width, only a lower-case ASCII letter counts as a sign of a sentence
            // going on; an ideograph needs another before it.
            if (!lower)
                continue;
            probe = firstWord(next.text);
        }
        const int indent = cur.opener ? 2 : cur.gutter;
        // The columns the current row would need to hold the probe as well. With an opener, 72
        // columns of text and the next word "continues", that is 2 + 72 + 1 + 9 = 84. At a padded
        // width of 80 the limit is 79, so the word did not fit and the rows join. With "go" it is
        // 77: the word would have fitted, so the break is kept.
        const int need = indent + cur.textWidth + 1 + HistoryHardWrapJoiner::displayWidth(probe);
        int limit = 0;
        if (padded) {
            limit = w - 1;
        } else {
            // Input rows join only when padding shows their width.
            if (block == BlockKind::input)
                continue;
            // The widest row of the paragraph stands in for the unknown width.
            limit = paragraphWidth(i);
        }
        // Limits below 40 columns are too weak a sign, and a need equal to the limit still fits,
        // so both keep the break.
        if (limit >= 40 && limit < need)
            joinsNext[size_t(i)] = true;
    }
    return joinsNext;
}

// Serves lists of strings and lists of views alike. The records point into the elements, so the
// list must stay alive until the decisions are made.
template <typename Rows>
std::vector<Row> rowsOf(const Rows &rows)
{
    std::vector<Row> out;
    out.reserve(size_t(rows.size()));
    for (const auto &row : rows)
        out.push_back(rowOf(row));
    return out;
}

} // namespace

QList<HistoryHardWrapJoiner::Join> HistoryHardWrapJoiner::decideJoins(const QList<QString> &rows)
{
    const std::vector<bool> joinsNext = decide(rowsOf(rows));
    QList<Join> joins;
    for (int i = 0; i < int(joinsNext.size()); ++i) {
        // A run of three joined rows gives two pairs, {0, 1} and {1, 2}, not one range.
        if (joinsNext[size_t(i)])
            joins.append(Join{i, i + 1});
    }
    return joins;
}

QString HistoryHardWrapJoiner::joinText(const QString &text)
{
    // One separator serves the whole text: if "\r\n" occurs anywhere, a lone "\n" does not split a
    // row.
    const QString separator = text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    // Splitting leaves an empty last row after a final separator. It is removed so that it is not
    // judged as a row, and the separator is added again at the end.
    const bool endsWithSeparator = text.endsWith(separator);
    QList<QStringView> rows = QStringView(text).split(separator);
    if (endsWithSeparator)
        rows.removeLast();
    const int n = int(rows.size());
    const std::vector<bool> joinsNext = decide(rowsOf(rows));

    QString result;
    result.reserve(text.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            result += separator;
        // A row that joins nothing is copied unchanged, with its padding and escape sequences.
        if (!joinsNext[size_t(i)]) {
            result += rows.at(i);
            continue;
        }
        // A joined line is built piece by piece: each piece loses its
        // trailing padding before the joining space (escape sequences among
        // the padding stay), the next its first two spaces. Only the piece
        // being joined is looked at again, never the line built so far.
        QString piece = rows.at(i).toString();
        // Takes up rows as long as each joins the next, moving the outer index along so that none
        // is written twice. "  abc   " and "  def" become "  abc def": the first piece keeps its
        // own indentation, and the last keeps its trailing padding.
        while (joinsNext[size_t(i)]) {
            ++i;
            result += stripTrailingPadding(piece);
            result += QLatin1Char(' ');
            piece = stripLeadingSpaces(rows.at(i).toString(), 2);
        }
        result += piece;
    }
    if (endsWithSeparator)
        result += separator;
    return result;
}
