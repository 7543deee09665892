// The blank rows below what a pane printed, left out of its capture.

#include "support/TestMain.h"

#include <TerminalViewerCore/ScreenCapture.h>

#include <QTest>

// Checks which rows at the end of a captured screen count as blank and are cut off, and which text
// must survive. Qt Test pairs the two slots by name: the _data slot fills a table, and the other
// runs once per row, comparing the trimmed capture with the expected text.
class ScreenCaptureTest : public QObject {
    Q_OBJECT

private slots:
    void withoutBlankRowsBelow_data()
    {
        QTest::addColumn<QString>("capture");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a shell's screen") << QStringLiteral("$ seq 2\n1\n2\n$ \n\n\n\n") << QStringLiteral("$ seq 2\n1\n2\n$ ");
        // After "out" come rows holding just spaces, a tab, colour codes or a carriage return.
        // They show nothing, so the cut reaches back to "out" and takes its line feed too.
        QTest::newRow("rows of spaces, tabs and colour codes")
            << QStringLiteral("out\n  \n\t\n\x1b[49m\n\x1b[0m  \x1b[38;5;2m\r\n") << QStringLiteral("out");
        QTest::newRow("blank rows between lines stay") << QStringLiteral("a\n\n\nb\n\n") << QStringLiteral("a\n\n\nb");
        QTest::newRow("no line feed at the end") << QStringLiteral("a\nb") << QStringLiteral("a\nb");
        QTest::newRow("one final line feed") << QStringLiteral("a\n") << QStringLiteral("a");
        QTest::newRow("trailing spaces of the last line stay") << QStringLiteral("$ \n") << QStringLiteral("$ ");
        QTest::newRow("only blank rows") << QStringLiteral("\n \n\n") << QString();
        QTest::newRow("empty") << QString() << QString();
        // Without its final "m" the sequence is no complete colour code, so its row counts as
        // printed and the line feed before it stays.
        QTest::newRow("a cut colour code is text") << QStringLiteral("a\n\x1b[4") << QStringLiteral("a\n\x1b[4");
        QTest::newRow("another escape is text") << QStringLiteral("a\n\x1b]0;t\x07\n") << QStringLiteral("a\n\x1b]0;t\x07");
    }
    void withoutBlankRowsBelow()
    {
        QFETCH(QString, capture);
        QFETCH(QString, expected);
        QCOMPARE(ScreenCapture::withoutBlankRowsBelow(capture), expected);
    }
};

VORLIX_TEST_MAIN_CORE(ScreenCaptureTest)
#include "ScreenCaptureTest.moc"
