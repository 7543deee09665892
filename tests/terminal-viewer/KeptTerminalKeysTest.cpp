// The terminals the column keeps: the one shown and those shown last, up to
// the capacity; the one that goes is let go a moment after a switch, never
// while the terminal shown attaches, and never more than one beyond it.
#include "support/TestMain.h"

#include <TerminalViewer/KeptTerminalKeys.h>

#include <QTest>

class KeptTerminalKeysTest : public QObject {
    Q_OBJECT

    static QStringList keys(const KeptTerminalKeys &kept)
    {
        QStringList out;
        for (const KeptTerminal &row : kept.rows())
            out << row.key;
        return out;
    }

private slots:
    void theLeastRecentlyShownGoesOnceTheSwitchSettled()
    {
        KeptTerminalKeys kept;
        kept.setCapacity(3);
        for (const char *key : {"a", "b", "a", "c"})
            kept.setCurrent(QString::fromLatin1(key));
        QCOMPARE(keys(kept), (QStringList{"a", "b", "c"}));

        kept.setCurrent(QStringLiteral("d"));
        // While "d" attaches, "b" (shown least recently) is still there.
        QCOMPARE(keys(kept), (QStringList{"a", "b", "c", "d"}));
        QTRY_COMPARE_WITH_TIMEOUT(keys(kept), (QStringList{"a", "c", "d"}), 5000);

        // A key shown again keeps its place.
        kept.setCurrent(QStringLiteral("a"));
        QTest::qWait(int(KeptTerminalKeys::settleDelay.count()) * 2);
        QCOMPARE(keys(kept), (QStringList{"a", "c", "d"}));
    }

    void aBurstOfSwitchesKeepsAtMostOneMore()
    {
        KeptTerminalKeys kept;
        kept.setCapacity(3);
        for (int i = 0; i < 20; ++i) {
            kept.setCurrent(QString::number(i));
            QVERIFY(kept.rows().size() <= 4);
        }
        QCOMPARE(keys(kept), (QStringList{"16", "17", "18", "19"}));
        QTRY_COMPARE_WITH_TIMEOUT(keys(kept), (QStringList{"17", "18", "19"}), 5000);

        // A smaller capacity applies at once.
        kept.setCapacity(1);
        QCOMPARE(keys(kept), QStringList{"19"});
    }
};

VORLIX_TEST_MAIN_CORE(KeptTerminalKeysTest)
#include "KeptTerminalKeysTest.moc"
