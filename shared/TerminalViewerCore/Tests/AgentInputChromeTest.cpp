// The agent's trailing input box, stripped from captured pane text.

#include "support/TestMain.h"

#include <TerminalViewerCore/AgentInputChrome.h>

#include <QTest>

namespace {

QString rule(int segments, QChar glyph = QChar(0x2500))
{
    return QString(segments, glyph);
}

const QString kAbove = QStringLiteral("● Done editing main.cpp\n  42 lines changed\n");

// The framed form ends in a line feed, so kAbove plus this box leaves exactly kAbove once the box
// is gone.
QString roundedBox(const QString &input)
{
    return QStringLiteral("\u256D") + rule(40) + QStringLiteral("\u256E\n\u2502 \u276F ") + input
           + QStringLiteral("   \u2502\n\u2570") + rule(40) + QStringLiteral("\u256F\n");
}

} // namespace

class AgentInputChromeTest : public QObject {
    Q_OBJECT

private slots:
    void stripped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("rounded box, hint and blank lines")
            << kAbove + roundedBox("fix it") + "  ? for shortcuts\n\n\n" << kAbove;
        // The flat form has no corners or side bars, just a caret line between two bare rules.
        // Both hint lines below it go with the box.
        QTest::newRow("flat form with two hint lines")
            << kAbove + rule(20) + "\n> run tests\n" + rule(20) + "\n  \u23F5\u23F5 accept edits on\n  12k tokens\n" << kAbove;
        // Eleven segments are too few, so the text comes back whole. The shortest rule that is
        // stripped in these rows has fourteen, in the mixed row.
        QTest::newRow("eleven segments are no rule")
            << kAbove + rule(11) + "\n> x\n" + rule(11) + "\n" << kAbove + rule(11) + "\n> x\n" + rule(11) + "\n";
        QTest::newRow("box without a caret stays")
            << kAbove + "\u256D" + rule(20) + "\u256E\n\u2502 Summary \u2502\n\u2570" + rule(20) + "\u256F\n"
            << kAbove + "\u256D" + rule(20) + "\u256E\n\u2502 Summary \u2502\n\u2570" + rule(20) + "\u256F\n";
        // A last line that is not a hint keeps the whole box, although the same box is stripped in
        // other rows.
        QTest::newRow("footer without a hint keeps the box")
            << kAbove + roundedBox("x") + "status: ok\n" << kAbove + roundedBox("x") + "status: ok\n";
        QTest::newRow("text of only the box") << roundedBox("x") + "\n" << QString();
        // The result follows the input's ending: chopped(1) drops the last line feed, so the line
        // feed after "a" goes too.
        QTest::newRow("no final line feed") << QStringLiteral("a\n") + roundedBox("x").chopped(1) << QStringLiteral("a");
        QTest::newRow("CR LF without a box is unchanged") << QStringLiteral("a\r\nb\r\n") << QStringLiteral("a\r\nb\r\n");
        QTest::newRow("CR LF with a box comes back with LF")
            << QString(kAbove + roundedBox("x")).replace("\n", "\r\n") << kAbove;
        // Twelve segments in all, but the tab leaves two runs of six, so the upper line is no rule
        // even though the lower one is.
        QTest::newRow("rule holding a tab") << kAbove + rule(6) + "\t" + rule(6) + "\n> x\n" + rule(20) + "\n"
                                            << kAbove + rule(6) + "\t" + rule(6) + "\n> x\n" + rule(20) + "\n";
        QTest::newRow("caret with a combining mark is no caret")
            << kAbove + rule(20) + "\n>\u0301 x\n" + rule(20) + "\n" << kAbove + rule(20) + "\n>\u0301 x\n" + rule(20) + "\n";
        // The upper rule is eight different glyphs plus six plain ones, and the caret stands alone
        // with no input after it.
        QTest::newRow("mixed segments and tees") << kAbove + "\u2501\u2504\u2505\u2508\u2509\u254C\u252C\u254D" + rule(6) + "\n\u276F\n"
                                                        + rule(12, QChar(0x2534)) + rule(12) + "\n"
                                                 << kAbove;
    }

    void stripped()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(AgentInputChrome::stripped(text), expected);
    }

    // The box is searched for only within 400 lines above the last text.
    void topRuleOutsideTheWindowStays()
    {
        QString inside;
        for (int i = 0; i < 398; ++i)
            inside += QStringLiteral("\u2502 line %1\n").arg(i);
        // The lower rule is the last text. Above it come 398 filler lines and the caret line, so
        // the upper rule is the 400th line up and is still found.
        const QString near = QStringLiteral("top\n") + rule(20) + "\n\u2502 \u276F x\n" + inside + rule(20) + "\n";
        QCOMPARE(AgentInputChrome::stripped(near), QStringLiteral("top\n"));
        // One more line moves the upper rule to the 401st line up, and the text must come back
        // unchanged.
        const QString far = QStringLiteral("top\n") + rule(20) + "\n\u2502 \u276F x\n\u2502 one more\n" + inside + rule(20) + "\n";
        QCOMPARE(AgentInputChrome::stripped(far), far);
    }
};

VORLIX_TEST_MAIN_CORE(AgentInputChromeTest)
#include "AgentInputChromeTest.moc"
