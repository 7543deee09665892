#include "support/TestMain.h"

#include <UiKit/BoundedText.h>

// An outside text as views lay it out: short texts whole, long ones cut at
// the character or line bound without splitting a character, the whole kept
// for opening elsewhere, and a short head as its accessible name.
class BoundedTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cutsAtItsBounds_data()
    {
        QTest::addColumn<QString>("whole");
        QTest::addColumn<int>("shownLength");

        const qsizetype chars = BoundedText::kCharLimit;
        const QString face = QStringLiteral("\U0001F600");
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("short, whole") << QStringLiteral("Shipped 2.4.1.") << 14;
        QTest::newRow("exactly the bound, whole") << QString(chars, QLatin1Char('x')) << int(chars);
        QTest::newRow("5 MB on one line") << QString(5 * 1024 * 1024, QLatin1Char('x')) << int(chars);
        QTest::newRow("a surrogate pair across the bound stays whole")
            << QString(chars - 1, QLatin1Char('x')) + face + QStringLiteral("tail") << int(chars - 1);
        QTest::newRow("many short lines end at the line bound")
            << QStringLiteral("line\n").repeated(5000) << int(BoundedText::kLineLimit * 5 - 1);
    }
    void cutsAtItsBounds()
    {
        QFETCH(QString, whole);
        QFETCH(int, shownLength);

        const BoundedText text(whole);
        QCOMPARE(text.shownLength(), shownLength);
        QVERIFY(whole.startsWith(text.shown()));
        QCOMPARE(text.isCut(), shownLength < whole.size());
        QCOMPARE(text.length(), whole.size());
        QCOMPARE(text.whole(), whole);
        QVERIFY(text.accessibleName().size() <= BoundedText::kNameLimit + 1);
        QCOMPARE(text.accessibleName() == text.shown(), text.shown().size() <= BoundedText::kNameLimit);
    }
};

VORLIX_TEST_MAIN_CORE(BoundedTextTest)
#include "BoundedTextTest.moc"
