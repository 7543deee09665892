// Conversation turns rendered as an older-history page: headers and block
// markers, prose wrapping that leaves fences, tables and drawings alone, and
// the trailing line budget that keeps the page to older turns.
#include "support/TestMain.h"

#include <LiveTerminalCore/TerminalHistoryWrapper.h>

namespace {

ContentBlock textBlock(ContentBlock::Kind kind, const QString &text)
{
    ContentBlock block;
    block.kind = kind;
    block.text = text;
    return block;
}

ConversationTurn turnOf(const QString &role, QList<ContentBlock> blocks)
{
    ConversationTurn turn;
    turn.role = role;
    turn.blocks = std::move(blocks);
    return turn;
}

// A turn that renders to exactly `lines` lines: header, text lines, blank.
ConversationTurn turnOfLines(int lines)
{
    // Two lines go to the header and the closing blank, so 30 asks for 28 text lines. Each is far
    // shorter than the 80 columns used below; wrapping would add lines and upset the budget sums.
    QStringList text;
    for (int i = 0; i < lines - 2; ++i)
        text << QStringLiteral("line %1").arg(i);
    return turnOf(QStringLiteral("assistant"), {textBlock(ContentBlock::Kind::Text, text.join(QLatin1Char('\n')))});
}

} // namespace

class TerminalHistoryWrapperTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rendersEveryBlockKind()
    {
        // Lines are separated by CRLF, since a terminal given a bare LF moves down without
        // returning to the first column. The blank line that closes the turn shows as the final
        // CRLF.
        QCOMPARE(TerminalHistoryWrapper::render({turnOf(QStringLiteral("assistant"),
                                                        {textBlock(ContentBlock::Kind::Text, QStringLiteral("hi"))})},
                                               80),
                 QStringLiteral("── assistant ──\r\nhi\r\n"));

        ContentBlock tool;
        tool.kind = ContentBlock::Kind::ToolUse;
        tool.name = QStringLiteral("Bash");
        // The id is set but does not appear on the page; only the tool's name is shown.
        tool.id = QStringLiteral("t1");
        ContentBlock result;
        result.kind = ContentBlock::Kind::ToolResult;
        result.content = QStringLiteral("ok");
        ContentBlock emptyResult;
        emptyResult.kind = ContentBlock::Kind::ToolResult;
        // An empty result still gets its marker, but no blank line below it, as the expected list
        // shows.
        emptyResult.content = QString();
        ContentBlock image;
        image.kind = ContentBlock::Kind::Image;
        ContentBlock unknown;
        // The kind is left at its default and only the type text is set; the page falls back to
        // that text in brackets.
        unknown.type = QStringLiteral("redacted");
        const QString page = TerminalHistoryWrapper::render(
            {turnOf(QStringLiteral("user"), {textBlock(ContentBlock::Kind::Thinking, QStringLiteral("hmm")), tool,
                                             result, emptyResult, image, unknown}),
             turnOf(QStringLiteral("assistant"), {})},
            80);
        // The second turn has no blocks and still gives its header and closing blank. The empty
        // string in the middle is the blank line that ends the first turn.
        QCOMPARE(page.split(QStringLiteral("\r\n")),
                 QStringList({QStringLiteral("── user ──"), QStringLiteral("[thinking]"), QStringLiteral("hmm"),
                              QStringLiteral("[tool: Bash]"), QStringLiteral("[tool result]"), QStringLiteral("ok"),
                              QStringLiteral("[tool result]"), QStringLiteral("[image]"), QStringLiteral("[redacted]"),
                              QString(), QStringLiteral("── assistant ──"), QString()}));
        QCOMPARE(TerminalHistoryWrapper::render({}, 80), QString());
    }

    void wrapsProseOnly()
    {
        // "alpha beta" is exactly 10 characters, so a line may fill the width completely. The
        // space at the break is dropped.
        QCOMPARE(TerminalHistoryWrapper::wrap(QStringLiteral("alpha beta gamma"), 10),
                 QStringList({QStringLiteral("alpha beta"), QStringLiteral("gamma")}));
        const QString word30 = QString(30, QLatin1Char('w'));
        // A word longer than the width is kept whole on its own line, not cut, and the indent
        // before it is dropped.
        QCOMPARE(TerminalHistoryWrapper::wrap(QStringLiteral("  ") + word30 + QStringLiteral(" x"), 20),
                 QStringList({word30, QStringLiteral("x")}));
        const QString row = QStringLiteral("| a long table row that is wider than ten |");
        const QString fenced = QStringLiteral("```\ninside a fence this stays long\n```");
        QCOMPARE(TerminalHistoryWrapper::wrap(row, 10), QStringList{row});
        // The middle line is ordinary prose of more than 10 characters and would be wrapped by
        // itself; only the fence lines around it keep it whole.
        QCOMPARE(TerminalHistoryWrapper::wrap(fenced, 10), fenced.split(QLatin1Char('\n')));
        QCOMPARE(TerminalHistoryWrapper::wrap(QStringLiteral("+----+-----+"), 4), QStringList{QStringLiteral("+----+-----+")});
        QCOMPARE(TerminalHistoryWrapper::wrap(QStringLiteral("┌─ box drawing here ─┐"), 4),
                 QStringList{QStringLiteral("┌─ box drawing here ─┐")});
        // Empty text gives one empty line, not an empty list.
        QCOMPARE(TerminalHistoryWrapper::wrap(QString(), 10), QStringList{QString()});
        // Width counts characters: four ideographs fit a width of 4.
        QCOMPARE(TerminalHistoryWrapper::wrap(QStringLiteral("\u4e2d\u6587\u5b57\u7b26"), 4),
                 QStringList{QStringLiteral("\u4e2d\u6587\u5b57\u7b26")});
    }

    void trailingBudgetDropsWholeTurnsFromTheEnd()
    {
        const QList<ConversationTurn> turns{turnOfLines(30), turnOfLines(40), turnOfLines(140), turnOfLines(120)};
        // Confirms that turnOfLines and lineCount agree on what a line is, closing blank included;
        // the sums below rest on this.
        QCOMPARE(TerminalHistoryWrapper::lineCount(TerminalHistoryWrapper::render({turns.at(2)}, 80)), 140);
        // 120 is below 250, 260 is not: the last two turns are left out.
        const QList<ConversationTurn> kept = TerminalHistoryWrapper::turnsExcludingTrailingBudget(turns, 80, 250);
        // The turn that carries the sum past the budget is dropped as well, never split: 120 + 140
        // = 260 lines go although 250 were asked for. The turns of 30 and 40 lines remain, oldest
        // first.
        QCOMPARE(kept.size(), 2);
        QCOMPARE(kept, turns.mid(0, 2));
        QCOMPARE(TerminalHistoryWrapper::turnsExcludingTrailingBudget(turns, 80, 0), turns);
        // The whole history is shorter than the budget, so nothing is left for an older page.
        QVERIFY(TerminalHistoryWrapper::turnsExcludingTrailingBudget({turnOfLines(10)}, 80, 250).isEmpty());
    }
};

VORLIX_TEST_MAIN_CORE(TerminalHistoryWrapperTest)
#include "TerminalHistoryWrapperTest.moc"
