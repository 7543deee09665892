// One history stream collected for joining, with a small cap: under it the
// page gets nothing until the end, past it everything goes on as it came.
#include "support/TestMain.h"

#include <LiveTerminal/HistoryJoinBuffer.h>

class HistoryJoinBufferTest : public QObject {
    Q_OBJECT

private slots:
    void aStream_data()
    {
        QTest::addColumn<bool>("collect");
        QTest::addColumn<QByteArrayList>("chunks");
        QTest::addColumn<QByteArrayList>("toThePage");  // what each chunk lets through ("-": nothing)
        QTest::addColumn<QByteArray>("toJoin");          // "-": nothing to join at the end

        QTest::newRow("not collected: as it comes")
            << false << QByteArrayList{"ab", "cd"} << QByteArrayList{"ab", "cd"} << QByteArray("-");
        QTest::newRow("within the cap: held for the join")
            << true << QByteArrayList{"abc", "def", "gh"} << QByteArrayList{"-", "-", "-"} << QByteArray("abcdefgh");
        QTest::newRow("past the cap: what was held at once, then as it comes, unjoined")
            << true << QByteArrayList{"abc", "def", "ghi", "j"} << QByteArrayList{"-", "-", "abcdefghi", "j"}
            << QByteArray("-");
        QTest::newRow("one chunk past the cap") << true << QByteArrayList{"abcdefghijk"}
                                                << QByteArrayList{"abcdefghijk"} << QByteArray("-");
    }

    void aStream()
    {
        QFETCH(bool, collect);
        QFETCH(QByteArrayList, chunks);
        QFETCH(QByteArrayList, toThePage);
        QFETCH(QByteArray, toJoin);
        HistoryJoinBuffer buffer(8);
        if (collect)
            buffer.collect();
        QByteArrayList passed;
        for (const QByteArray &chunk : chunks)
            passed << buffer.add(chunk).value_or("-");
        QCOMPARE(passed, toThePage);
        QCOMPARE(buffer.finish().value_or("-"), toJoin);
        // The next stream starts afresh.
        QVERIFY(!buffer.isOpen());
        QCOMPARE(buffer.add("x").value_or("-"), QByteArray("x"));
    }
};

VORLIX_TEST_MAIN_CORE(HistoryJoinBufferTest)
#include "HistoryJoinBufferTest.moc"
