/*
 * Turns conversation turns into lines and joins them into one text. render() emits a header, the
 * blocks and a blank line for each turn, sending block text through wrap(), which decides line by
 * line between keeping and refilling. turnsExcludingTrailingBudget() renders single turns again to
 * learn their height, so its count follows the layout render() produces at the same width.
 */
#include "TerminalHistoryWrapper.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace TerminalHistoryWrapper {

const QString boxDrawingChars = QStringLiteral("┌┐└┘├┤┬┴┼─│╭╮╰╯═║");

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

int graphemeCount(const QString &text)
{
    int count = 0;
    // Counting graphemes makes a letter with a combining mark count as one; the finder returns -1
    // at the end, at once for empty text.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

bool isAsciiArt(const QString &line)
{
    return std::any_of(boxDrawingChars.begin(), boxDrawingChars.end(), [&line](QChar c) { return line.contains(c); });
}

bool startsFence(const QString &trimmed)
{
    return trimmed.startsWith(QLatin1String("```"));
}

// A line that passes through unwrapped outside a fence.
bool keepsItsShape(const QString &line)
{
    const QString t = line.trimmed();
    if (startsFence(t))
        return true;
    if (t.startsWith(QLatin1Char('|')) && t.endsWith(QLatin1Char('|')))
        return true;
    // Accepts a table's separator row even when an outer bar is left off, such as "|---|---" or
    // ":---|---:".
    if ((t.startsWith(QLatin1Char('|')) || t.startsWith(QLatin1Char(':'))) && t.contains(QLatin1String("---")))
        return true;
    if (isAsciiArt(line))
        return true;
    // Catches plain ASCII borders such as "+--+". The minimum of 3 also keeps out an empty line,
    // for which all_of would be true.
    return graphemeCount(t) >= 3 && std::all_of(t.begin(), t.end(), [](QChar c) {
               return c == QLatin1Char('+') || c == QLatin1Char('|') || c == QLatin1Char('-');
           });
}

QStringList wrapProseLine(const QString &line, int width)
{
    // A line that fits keeps its indentation and inner spacing; a longer one is rebuilt from its
    // words with single spaces.
    if (width >= graphemeCount(line))
        return {line};
    const QStringList words = line.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return {QString()};
    QStringList out;
    QString current;
    int currentLength = 0;
    for (const QString &word : words) {
        const int length = graphemeCount(word);
        // A word wider than the width is not cut and gets a line of its own. At width 11, "hello
        // brave world" fills 5 + 1 + 5 = 11, then "world" starts the next line.
        if (current.isEmpty()) {
            current = word;
            currentLength = length;
        } else if (currentLength + 1 + length <= width) {
            current += QLatin1Char(' ') + word;
            currentLength += 1 + length;
        } else {
            out.append(current);
            current = word;
            currentLength = length;
        }
    }
    if (!current.isEmpty())
        out.append(current);
    return out;
}

} // namespace

QStringList wrap(const QString &text, int width)
{
    QStringList out;
    bool inFence = false;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (inFence || keepsItsShape(line))
            out.append(line);
        else
            out += wrapProseLine(line, width);
        // Flipped only after the line is emitted, so the new state applies from the next line on.
        // A fence left open keeps the rest of this text unwrapped, but not the next block, as the
        // state is local to the call.
        if (startsFence(line.trimmed()))
            inFence = !inFence;
    }
    return out;
}

QString render(const QList<ConversationTurn> &turns, int width)
{
    // A zero or negative width becomes 1, which puts each prose word on its own line.
    const int w = std::max(width, 1);
    QStringList lines;
    for (const ConversationTurn &turn : turns) {
        lines.append(QStringLiteral("── ") + turn.role + QStringLiteral(" ──"));
        for (const ContentBlock &block : turn.blocks) {
            switch (block.kind) {
            case ContentBlock::Kind::Text:
                lines += wrap(block.text, w);
                break;
            case ContentBlock::Kind::Thinking:
                lines.append(QStringLiteral("[thinking]"));
                lines += wrap(block.text, w);
                break;
            case ContentBlock::Kind::ToolUse:
                lines.append(QStringLiteral("[tool: ") + block.name + QLatin1Char(']'));
                break;
            case ContentBlock::Kind::ToolResult:
                lines.append(QStringLiteral("[tool result]"));
                if (block.content && !block.content->isEmpty())
                    lines += wrap(*block.content, w);
                break;
            case ContentBlock::Kind::Image:
                lines.append(QStringLiteral("[image]"));
                break;
            case ContentBlock::Kind::Unknown:
                lines.append(QLatin1Char('[') + block.type + QLatin1Char(']'));
                break;
            }
        }
        // The empty entry makes the joined text end in a line break after the last turn, and
        // lineCount() counts it as a line.
        lines.append(QString());
    }
    return lines.join(kLineBreak);
}

int lineCount(const QString &rendered)
{
    return int(rendered.split(kLineBreak).size());
}

QList<ConversationTurn> turnsExcludingTrailingBudget(const QList<ConversationTurn> &turns, int width, int lineBudget)
{
    if (lineBudget < 1)
        return turns;
    QList<ConversationTurn> remaining = turns;
    int count = 0;
    // The turn that crosses the budget is dropped whole. With a budget of 4 and turns of 3 lines
    // each, the count goes 3, then 6, and two turns are removed.
    while (!remaining.isEmpty() && count < lineBudget) {
        count += lineCount(render({remaining.last()}, width));
        remaining.removeLast();
    }
    return remaining;
}

} // namespace TerminalHistoryWrapper
