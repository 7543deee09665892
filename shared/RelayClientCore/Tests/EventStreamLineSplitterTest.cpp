/*
 * Checks that a byte stream is cut into the same text lines however it is chunked, and that an
 * overlong line stops the output for good. LF, CR and CRLF each end a line, and empty lines are
 * dropped. feed() returns the lines completed so far, and finish() returns a last line that had no
 * end.
 */
#include "support/TestMain.h"

#include <RelayClientCore/EventStreamLineSplitter.h>

class EventStreamLineSplitterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lines_data();
    void lines();
    void crLfAcrossChunks();
    void overflow();
};

void EventStreamLineSplitterTest::lines_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("lf") << QByteArray("a\nb\n") << QStringList{"a", "b"};
    QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
    QTest::newRow("cr") << QByteArray("a\rb") << QStringList{"a", "b"};
    QTest::newRow("blank lines dropped") << QByteArray("\n\na\r\n\r\n\rb\n\n") << QStringList{"a", "b"};
    QTest::newRow("last line without end") << QByteArray("event: x\ndata: {}") << QStringList{"event: x", "data: {}"};
    // JSON text may hold raw U+2028, U+2029, U+0085, VT and FF; none ends a line.
    QTest::newRow("unicode separators") << QByteArray("data: {\"t\":\"a\xE2\x80\xA8" "b\xE2\x80\xA9" "c\xC2\x85" "d\x0B\x0C\"}\n")
                                        << QStringList{QString::fromUtf8("data: {\"t\":\"a\xE2\x80\xA8" "b\xE2\x80\xA9" "c\xC2\x85" "d\x0B\x0C\"}")};
    // The byte 0xFF cannot occur in UTF-8 and becomes U+FFFD without losing the line. The literal
    // is split because "\xFFb" would be read as one longer hex escape.
    QTest::newRow("invalid utf8") << QByteArray("a\xFF" "b\n") << QStringList{QStringLiteral("a\uFFFDb")};
}

void EventStreamLineSplitterTest::lines()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, expected);
    // Whole, and one byte at a time: the result is the same.
    EventStreamLineSplitter whole;
    QStringList got = whole.feed(body);
    got += whole.finish();
    QCOMPARE(got, expected);
    EventStreamLineSplitter bytewise;
    got.clear();
    for (char c : body)
        got += bytewise.feed(QByteArray(1, c));
    got += bytewise.finish();
    QCOMPARE(got, expected);
}

void EventStreamLineSplitterTest::crLfAcrossChunks()
{
    EventStreamLineSplitter s;
    // A CR completes the line at once, without waiting to see whether LF follows. The LF that
    // opens the next chunk then adds no line.
    QCOMPARE(s.feed("a\r"), QStringList{"a"});
    QCOMPARE(s.feed("\nb\r"), QStringList{"b"});
    QCOMPARE(s.feed("\n\nc"), QStringList{});
    QCOMPARE(s.finish(), QStringList{"c"});
}

void EventStreamLineSplitterTest::overflow()
{
    // The limit is 8 bytes without the line end, so eight characters and LF still pass.
    EventStreamLineSplitter s(8);
    QCOMPARE(s.feed("12345678\n"), QStringList{"12345678"});
    QVERIFY(!s.overflowed());
    QCOMPARE(s.feed("12345"), QStringList{});
    // The length adds up across chunks: 5 + 4 = 9 exceeds 8.
    QCOMPARE(s.feed("6789"), QStringList{});
    QVERIFY(s.overflowed());
    // Overflow is final: even the short, complete line "ok" is discarded.
    QCOMPARE(s.feed("\nok\n"), QStringList{});
    QCOMPARE(s.finish(), QStringList{});
}

VORLIX_TEST_MAIN_CORE(EventStreamLineSplitterTest)
#include "EventStreamLineSplitterTest.moc"
