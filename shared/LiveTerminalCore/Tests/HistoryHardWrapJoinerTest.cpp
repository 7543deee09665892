// The hard-wrap joiner on captured agent scroll-back: which breaks are soft
// wraps (plain and padded captures), what is never joined, and how escape
// sequences and padding survive a join.
#include "support/TestMain.h"

#include <LiveTerminalCore/HistoryHardWrapJoiner.h>

namespace {

const QString kAssistant = QStringLiteral("\u23fa ");
const QString kInput = QStringLiteral("\u276f ");
const QString kEscape = QStringLiteral("\x1b");

// Words of four letters filling exactly `width` columns (the last word cut short).
QString wordsOfWidth(int width)
{
    // The repeat count leaves at least five characters to spare before left() cuts: 78 gives 17
    // repeats, 85 characters, cut to 78, ending in "abc". A width that is a multiple of five, such
    // as 30 or 50, ends in a space instead of a letter.
    return QStringLiteral("abcd ").repeated(width / 5 + 2).left(width);
}

// Measures the line with its escape sequences removed, since a colour takes no columns, and adds
// the missing spaces at the end. A line already at `width` gets none.
QString padded(const QString &line, int width)
{
    return line + QString(width - HistoryHardWrapJoiner::displayWidth(HistoryHardWrapJoiner::stripEscapes(line)), QLatin1Char(' '));
}

} // namespace

// Qt Test pairs the slots by name: a slot ending in _data fills a table, and the slot without that
// ending runs once for each row of it. Renaming one of a pair without the other breaks the link.
class HistoryHardWrapJoinerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void joinText_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");

        const QString text78 = wordsOfWidth(78);
        // The reference case for the rows below: a line of full width and a continuation that
        // starts in lower case. Joining replaces the line break and the two indenting spaces with
        // one space, and the final newline stays.
        QTest::newRow("soft wrap of an assistant paragraph is joined")
            << kAssistant + text78 + QStringLiteral("\n  tail words here\n")
            << kAssistant + text78 + QStringLiteral(" tail words here\n");
        // One letter gives way to the full stop, so the line is as wide as in the row above and
        // only the sentence end can account for the different result.
        QTest::newRow("a sentence end is a real break")
            << kAssistant + text78.chopped(1) + QStringLiteral(".\n  tail words")
            << kAssistant + text78.chopped(1) + QStringLiteral(".\n  tail words");
        // Differs from the first row only in the capital T. A padded capture shows the terminal's
        // width, and there a capital does not prevent a join, as the 60-column rows below expect.
        QTest::newRow("uppercase continuation stays in a plain capture")
            << kAssistant + text78 + QStringLiteral("\n  Tail words") << kAssistant + text78 + QStringLiteral("\n  Tail words");
        // The second line's 18-letter word could not have followed 30 columns of text within 40
        // columns, so word fit alone would suggest a soft wrap. The narrow paragraph has to
        // overrule that.
        QTest::newRow("a paragraph narrower than 40 columns is left alone")
            << kAssistant + wordsOfWidth(30) + QStringLiteral("\n  tailwordthatislong")
            << kAssistant + wordsOfWidth(30) + QStringLiteral("\n  tailwordthatislong");
        // Same text and width as the joined assistant paragraph; only the marker differs. The
        // padded input row at the end of this table is joined.
        QTest::newRow("input blocks are not joined in a plain capture")
            << kInput + text78 + QStringLiteral("\n  tail") << kInput + text78 + QStringLiteral("\n  tail");
        QTest::newRow("tool output is never joined")
            << kAssistant + text78 + QStringLiteral("\n  \u23bf result") << kAssistant + text78 + QStringLiteral("\n  \u23bf result");
        // The drawing characters stand in the upper line only, and the continuation is plain
        // lower-case text, so a check of the second line alone would miss this case.
        QTest::newRow("box drawing is never joined")
            << kAssistant + text78.left(70) + QStringLiteral("\u2500\u2500 x\n  tail")
            << kAssistant + text78.left(70) + QStringLiteral("\u2500\u2500 x\n  tail");
        // The bars and their spaces add four columns to 74, so the first row has the same 78
        // columns of text as the joined paragraph.
        QTest::newRow("table rows are never joined")
            << kAssistant + QStringLiteral("| ") + text78.left(74) + QStringLiteral(" |\n  | tail |")
            << kAssistant + QStringLiteral("| ") + text78.left(74) + QStringLiteral(" |\n  | tail |");
        // Neither inner line shows that it belongs to a fence: they look like a full line and its
        // soft wrap. The joiner has to carry the open fence over from the marker line.
        QTest::newRow("lines inside a fence are never joined")
            << kAssistant + QStringLiteral("```\n  ") + text78 + QStringLiteral("\n  tail\n  ```")
            << kAssistant + QStringLiteral("```\n  ") + text78 + QStringLiteral("\n  tail\n  ```");
        QTest::newRow("a CRLF capture keeps its final CRLF")
            << kAssistant + text78 + QStringLiteral("\r\n  tail\r\n") << kAssistant + text78 + QStringLiteral(" tail\r\n");
        // Once the text holds a CRLF, a lone LF is an ordinary character within a line.
        // "tail\nmore" is therefore one continuation, joined as a whole with its LF kept.
        QTest::newRow("mixed breaks split at CRLF only")
            << kAssistant + text78 + QStringLiteral("\r\n  tail\nmore") << kAssistant + text78 + QStringLiteral(" tail\nmore");
        // The indent is looked for behind the colour sequence too. The joining space goes before
        // the sequence, so it keeps the old colour and "tail" gets the new one.
        QTest::newRow("a colour before the continuation's spaces stays")
            << kAssistant + text78 + QStringLiteral("\n") + kEscape + QStringLiteral("[31m  tail")
            << kAssistant + text78 + QStringLiteral(" ") + kEscape + QStringLiteral("[31mtail");
        // Two spaces stand on each side of the reset. Cutting only at the very end of the line
        // would leave the inner pair in the middle of the joined text.
        QTest::newRow("padding around a colour reset is removed, the reset stays")
            << kAssistant + text78.left(76) + QStringLiteral("  ") + kEscape + QStringLiteral("[0m  \n  tail")
            << kAssistant + text78.left(76) + kEscape + QStringLiteral("[0m tail");
        QTest::newRow("text without blocks comes back unchanged")
            << QStringLiteral("plain\n  indented\n\nend\n") << QStringLiteral("plain\n  indented\n\nend\n");
        QTest::newRow("empty text") << QString() << QString();

        // Padded captures: both lines padded to the same width W (here 60).
        const QString cur54 = kAssistant + wordsOfWidth(54);
        // With the marker and its space, 54 columns of text reach column 56; a space and "Upper"
        // would need 62 of the 60 columns, so the terminal must have wrapped here. The joined line
        // keeps the second line's padding: 60 less the 12 columns of "  Upper rest" is 48.
        QTest::newRow("padded: an uppercase word that would not fit is joined")
            << padded(cur54, 60) + QStringLiteral("\n") + padded(QStringLiteral("  Upper rest"), 60)
            << kAssistant + wordsOfWidth(54) + QStringLiteral(" Upper rest") + QString(48, QLatin1Char(' '));
        // The text's own last space cannot be told from padding, so marker and words end at column
        // 51. A space and "Upper" would have ended at 57, within 60, so the break was in the
        // source.
        QTest::newRow("padded: a word that would have fitted is a real break")
            << padded(kAssistant + wordsOfWidth(50), 60) + QStringLiteral("\n") + padded(QStringLiteral("  Upper"), 60)
            << padded(kAssistant + wordsOfWidth(50), 60) + QStringLiteral("\n") + padded(QStringLiteral("  Upper"), 60);
        QTest::newRow("padded: list items are not joined")
            << padded(cur54, 60) + QStringLiteral("\n") + padded(QStringLiteral("  - item"), 60)
            << padded(cur54, 60) + QStringLiteral("\n") + padded(QStringLiteral("  - item"), 60);
        QTest::newRow("padded: numbered items are not joined")
            << padded(cur54, 60) + QStringLiteral("\n") + padded(QStringLiteral("  12. item"), 60)
            << padded(cur54, 60) + QStringLiteral("\n") + padded(QStringLiteral("  12. item"), 60);
        // Column 56 plus a space and "tail" makes 61, one more than the line holds. Moving the
        // word lengths here by one column would turn the row into a real break.
        QTest::newRow("padded: input blocks are joined")
            << padded(kInput + wordsOfWidth(54), 60) + QStringLiteral("\n") + padded(QStringLiteral("  tail"), 60)
            << kInput + wordsOfWidth(54) + QStringLiteral(" tail") + QString(54, QLatin1Char(' '));
    }

    void joinText()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(HistoryHardWrapJoiner::joinText(input), expected);
    }

    // Whole scroll-backs of the shapes that once took time growing with the
    // square of their size. Each is large enough that such a joiner would
    // not finish within this suite's time limit; a linear one takes a moment.
    void largeInputsAreJoinedInOnePass_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");

        // Operating-system commands that never end: each ESC is an ordinary character.
        const QString unterminated = (kEscape + QStringLiteral("]")).repeated(320000);
        // 640,000 characters in one line. A search for the terminator that runs to the end of the
        // line from every ESC would take about 100 billion steps, so a failed search must not be
        // repeated for each one.
        QTest::newRow("one line of unterminated commands")
            << kAssistant + unterminated << kAssistant + unterminated;
        // Here the long tail sits in the second line of a join, so measuring, stripping the indent
        // and building the joined line have to stay linear as well.
        QTest::newRow("unterminated commands after a soft wrap")
            << kAssistant + wordsOfWidth(78) + QStringLiteral("\n  tail") + unterminated
            << kAssistant + wordsOfWidth(78) + QStringLiteral(" tail") + unterminated;

        // One paragraph of short continuation lines: nothing to join, every line measured.
        const QString shortLines = QStringLiteral("\n  abcd efgh").repeated(400000);
        // No line reaches 40 columns, so nothing is joined. Working out the paragraph's width
        // afresh at each line would mean some 80 billion line measurements.
        QTest::newRow("a paragraph of 400,000 lines")
            << kAssistant + QStringLiteral("intro.") + shortLines << kAssistant + QStringLiteral("intro.") + shortLines;

        // Every line a soft wrap of the one before: one line of 40,000 pieces.
        const QString full = wordsOfWidth(78);
        // The joined line grows by 79 characters at each step to over three million. Copying or
        // measuring it again at every join would be quadratic, so the pieces have to be gathered
        // and put together once.
        QTest::newRow("40,000 soft wraps in a row")
            << kAssistant + full + (QStringLiteral("\n  ") + full).repeated(40000)
            << kAssistant + full + (QLatin1Char(' ') + full).repeated(40000);
    }

    void largeInputsAreJoinedInOnePass()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(HistoryHardWrapJoiner::joinText(input), expected);
    }

    void cjkContinuationNeedsCjkOnBothSides()
    {
        // Ideographs are two columns wide: 39 of them fill 78 columns.
        const QString ideographs = QString(39, QChar(0x4e2d));
        const auto joins = HistoryHardWrapJoiner::decideJoins(
            {kAssistant + ideographs, QStringLiteral("  \u6587\u5b57")});
        const QList<HistoryHardWrapJoiner::Join> expected{HistoryHardWrapJoiner::Join{0, 1}};
        QCOMPARE(joins, expected);
        // The upper line is again 78 columns wide but ends in a Latin letter, so the ideographs
        // after the break are not taken for its continuation.
        QVERIFY(HistoryHardWrapJoiner::decideJoins({kAssistant + wordsOfWidth(78), QStringLiteral("  \u6587\u5b57")}).isEmpty());
    }

    void escapeSequences()
    {
        // Positions in this test are indexes into the list that characters() returns, not columns.
        // escapeEnd gives the index just past the sequence, so "[1;31m" with its ESC in front ends
        // at 7.
        const auto chars = [](const QString &s) { return HistoryHardWrapJoiner::characters(s); };
        const QString esc = kEscape;
        QCOMPARE(HistoryHardWrapJoiner::escapeEnd(0, chars(esc + QStringLiteral("[1;31mx"))), std::optional<int>(7));
        QCOMPARE(HistoryHardWrapJoiner::escapeEnd(0, chars(esc + QStringLiteral("]0;title\x07x"))), std::optional<int>(10));
        // A command can end in ESC and a backslash instead of BEL. Both characters belong to the
        // sequence: five up to the "t", then two more, gives 7.
        QCOMPARE(HistoryHardWrapJoiner::escapeEnd(0, chars(esc + QStringLiteral("]0;t") + esc + QStringLiteral("\\x"))),
                 std::optional<int>(7));
        QCOMPARE(HistoryHardWrapJoiner::escapeEnd(0, chars(esc + QStringLiteral("(Bx"))), std::optional<int>(3));
        QCOMPARE(HistoryHardWrapJoiner::escapeEnd(0, chars(esc + QStringLiteral("=x"))), std::optional<int>(2));
        // The parameters have begun but no final letter follows, so there is no sequence, just as
        // for an ESC at the very end.
        QCOMPARE(HistoryHardWrapJoiner::escapeEnd(0, chars(esc + QStringLiteral("[12"))), std::nullopt);
        QCOMPARE(HistoryHardWrapJoiner::escapeEnd(0, chars(esc)), std::nullopt);
        // An ESC that starts no complete sequence is an ordinary character of width 1.
        QCOMPARE(HistoryHardWrapJoiner::stripEscapes(QStringLiteral("a") + esc + QStringLiteral("[0mb") + esc),
                 QStringLiteral("ab") + esc);
        QCOMPARE(HistoryHardWrapJoiner::displayWidth(QStringLiteral("ab") + esc), 3);
        // The reverse of escapeEnd: given the index just past a sequence, it finds where the
        // sequence starts. Four characters end with the "m", so the answer is 1; index 3 cuts the
        // sequence before its "m" and finds nothing.
        QCOMPARE(HistoryHardWrapJoiner::escapeStart(4, chars(QStringLiteral("a") + esc + QStringLiteral("[m"))),
                 std::optional<int>(1));
        QCOMPARE(HistoryHardWrapJoiner::escapeStart(3, chars(QStringLiteral("a") + esc + QStringLiteral("[m"))), std::nullopt);
    }

    void displayWidths()
    {
        QCOMPARE(HistoryHardWrapJoiner::displayWidth(QStringLiteral("abc")), 3);
        QCOMPARE(HistoryHardWrapJoiner::displayWidth(QStringLiteral("\u4e2d\u6587")), 4);
        // A combining accent adds no column to the letter before it, and the emoji below counts
        // once, as two columns, although it takes two UTF-16 units.
        QCOMPARE(HistoryHardWrapJoiner::displayWidth(QStringLiteral("e\u0301")), 1);
        QCOMPARE(HistoryHardWrapJoiner::displayWidth(QStringLiteral("\U0001F600")), 2);
        QCOMPARE(HistoryHardWrapJoiner::displayWidth(QStringLiteral("\uac00")), 2);
    }

    void paddingHelpers()
    {
        const QString esc = kEscape;
        // Spaces and no-break spaces go from before, between and after the two sequences, while
        // both sequences stay in order. Dropping one would let its colour run on into the text
        // joined behind it.
        QCOMPARE(HistoryHardWrapJoiner::stripTrailingPadding(QStringLiteral("ab \u00a0") + esc + QStringLiteral("[0m ")
                                                             + esc + QStringLiteral("[39m  ")),
                 QStringLiteral("ab") + esc + QStringLiteral("[0m") + esc + QStringLiteral("[39m"));
        // The number is an upper limit: of three spaces two go and one stays.
        QCOMPARE(HistoryHardWrapJoiner::stripLeadingSpaces(QStringLiteral("   x"), 2), QStringLiteral(" x"));
        // The limit counts across a sequence: one space before it and one after it make two.
        QCOMPARE(HistoryHardWrapJoiner::stripLeadingSpaces(QStringLiteral(" ") + esc + QStringLiteral("[1m x"), 2),
                 esc + QStringLiteral("[1mx"));
        QCOMPARE(HistoryHardWrapJoiner::stripLeadingSpaces(QStringLiteral("x  "), 2), QStringLiteral("x  "));
        QCOMPARE(HistoryHardWrapJoiner::stripLeadingSpaces(QStringLiteral("  x"), 0), QStringLiteral("  x"));
    }

    void lineFields()
    {
        const HistoryHardWrapJoiner::Line line(QStringLiteral("  ") + kEscape + QStringLiteral("[2mcontinued \t\u00a0"));
        QCOMPARE(line.visible, QStringLiteral("  continued \t\u00a0"));
        QCOMPARE(line.trimmed, QStringLiteral("  continued"));
        QCOMPARE(line.gutter, 2);
        QCOMPARE(line.text, QStringLiteral("continued"));
        QVERIFY(!line.opener);
        // Indent 2, text 9 and three trailing characters make 14, so the tab counts as one column
        // here. `textWidth` leaves out both the indent and the trailing blanks.
        QCOMPARE(line.rawWidth, 14);
        QCOMPARE(line.textWidth, 9);
        const HistoryHardWrapJoiner::Line opener(kAssistant + QStringLiteral("hello"));
        QCOMPARE(opener.opener, std::optional(HistoryHardWrapJoiner::BlockKind::assistant));
        QCOMPARE(opener.text, QStringLiteral("hello"));
        QVERIFY(HistoryHardWrapJoiner::Line(QStringLiteral(" \t")).isBlank);
    }
};

// The moc include has to follow the class, because a class with Q_OBJECT defined in a .cpp file
// needs its generated code compiled into the same file.
VORLIX_TEST_MAIN_CORE(HistoryHardWrapJoinerTest)
#include "HistoryHardWrapJoinerTest.moc"
