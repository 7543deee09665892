#include "support/TestMain.h"

#include <UiKit/OutsideName.h>

// An outside name as views show it: nothing in it reorders the text around it,
// and its control characters are seen rather than drawn as boxes or breaks;
// a longer outside text the same, its lines kept.
class OutsideNameTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shown_data();
    void shown();
    void shownText_data();
    void shownText();
};

void OutsideNameTest::shown_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << QStringLiteral("Mia's laptop") << QStringLiteral("Mia's laptop");
    QTest::newRow("right-to-left script stays") << QStringLiteral("מחשב של דנה") << QStringLiteral("מחשב של דנה");
    QTest::newRow("emoji with joiner stays") << QStringLiteral("\U0001F469\u200D\U0001F4BB desk") << QStringLiteral("\U0001F469\u200D\U0001F4BB desk");
    QTest::newRow("override reversing a word") << QStringLiteral("phone\u202Eevil\u202C") << QStringLiteral("phoneevil");
    QTest::newRow("embeddings") << QStringLiteral("\u202Aa\u202Bb\u202C") << QStringLiteral("ab");
    QTest::newRow("isolates") << QStringLiteral("\u2066a\u2067b\u2068c\u2069") << QStringLiteral("abc");
    QTest::newRow("marks") << QStringLiteral("\u200Ea\u200Fb\u061Cc") << QStringLiteral("abc");
    QTest::newRow("escape sequence") << QStringLiteral("\x1b[31mred") << QStringLiteral("\u241B[31mred");
    QTest::newRow("line breaks and tab") << QStringLiteral("a\nb\r\tc") << QStringLiteral("a\u240Ab\u240D\u2409c");
    QTest::newRow("nul and delete") << QStringLiteral("a\0b\x7f") << QStringLiteral("a\u2400b\u2421");
    QTest::newRow("C1 control") << QStringLiteral("a\x9b" "b") << QStringLiteral("a\uFFFDb");
    QTest::newRow("line and paragraph separators") << QStringLiteral("a\u2028b\u2029") << QStringLiteral("a\u2424b\u2424");
    QTest::newRow("empty") << QString() << QString();
}

void OutsideNameTest::shown()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(OutsideName::display(name), expected);
}

// A longer outside text (a message, a preview) keeps its lines and tabs;
// the rest is as for a name.
void OutsideNameTest::shownText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("lines and a tab stay") << QStringLiteral("a\nb\tc") << QStringLiteral("a\nb\tc");
    QTest::newRow("override reversing a word") << QStringLiteral("Deploy \u202Eyes\u202C?") << QStringLiteral("Deploy yes?");
    QTest::newRow("carriage return and escape") << QStringLiteral("a\r\x1b[2J") << QStringLiteral("a\u240D\u241B[2J");
    QTest::newRow("isolates and marks") << QStringLiteral("\u2067x\u2069\u200F") << QStringLiteral("x");
}

void OutsideNameTest::shownText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(OutsideName::displayText(text), expected);
}

VORLIX_TEST_MAIN_CORE(OutsideNameTest)
#include "OutsideNameTest.moc"
