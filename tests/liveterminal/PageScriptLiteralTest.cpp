// Values written into page script: a text of any content comes back from a
// JavaScript engine as exactly that text and never as script.
#include "support/TestMain.h"

#include <LiveTerminal/PageScriptLiteral.h>

#include <QJSEngine>

// Each slot runs once for each row of the `_data` slot that shares its name. Text is turned into a
// literal, checked character by character, then evaluated in a real JavaScript engine. The number
// and byte tests compare the written form directly.
class PageScriptLiteralTest : public QObject {
    Q_OBJECT

private slots:
    void stringComesBackAsData_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain pane id") << QStringLiteral("%12");
        QTest::newRow("quotes") << QStringLiteral("%1'\"`");
        QTest::newRow("breaks out of a single-quoted call")
            << QStringLiteral("%1'); window.__pwned = 1; ('");
        QTest::newRow("breaks out of a double-quoted literal") << QStringLiteral("\"); window.__pwned = 1; (\"");
        QTest::newRow("script end tag") << QStringLiteral("</script><script>window.__pwned = 1</script>");
        QTest::newRow("backslashes") << QStringLiteral("\\\\'\\u0041\\");
        // Has control characters both with and without a short JavaScript escape. 0x7f lies above
        // the range checked below, so it may appear unescaped as long as it comes back unchanged.
        QTest::newRow("line breaks and controls") << QString::fromUtf16(u"a\nb\rc\td\x01\x1b[31m\x7f");
        QTest::newRow("line and paragraph separators") << QString::fromUtf16(u"a\u2028b\u2029c");
        QTest::newRow("beyond ASCII") << QString::fromUtf16(u"Grüße 終端 \U0001F600");
        // The "x" keeps the first high surrogate from pairing with the low one after it, and a low
        // followed by a high is no pair either. So three halves stand alone here, and each must
        // survive the round trip.
        QTest::newRow("lone surrogates") << QString(QChar(0xd800)) + QStringLiteral("x") + QChar(0xdc00)
                                         + QChar(0xdbff);
        QTest::newRow("empty") << QString();
    }
    void stringComesBackAsData()
    {
        QFETCH(QString, text);
        const QString literal = PageScriptLiteral::string(text);
        // A raw line break would end a quoted literal, and half a surrogate pair could be lost
        // when the script is encoded, so both must appear as escapes. A proper pair may stand as
        // it is, as in the "beyond ASCII" row.
        for (qsizetype i = 0; i < literal.size(); ++i) {
            const QChar c = literal.at(i);
            QVERIFY2(c.unicode() >= 0x20 && c.unicode() != 0x2028 && c.unicode() != 0x2029,
                     "no control characters or line separators as they are");
            if (c.isHighSurrogate())
                QVERIFY2(i + 1 < literal.size() && literal.at(i + 1).isLowSurrogate(), "no lone surrogates");
            if (c.isLowSurrogate())
                QVERIFY2(i > 0 && literal.at(i - 1).isHighSurrogate(), "no lone surrogates");
        }
        QJSEngine engine;
        // QJSEngine has no `window` of its own. With the global object under that name, an
        // injected `window.__pwned = 1` would succeed and be found by the last check, where
        // otherwise it would merely throw.
        engine.globalObject().setProperty(QStringLiteral("window"), engine.globalObject());
        const QJSValue value = engine.evaluate(QStringLiteral("window.__seen = ") + literal + QLatin1Char(';'));
        QVERIFY2(!value.isError(), qPrintable(value.toString()));
        QCOMPARE(engine.globalObject().property(QStringLiteral("__seen")).toString(), text);
        QVERIFY(engine.globalObject().property(QStringLiteral("__pwned")).isUndefined());
    }

    void numbersAsTheBridgeWritesThem_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("written");
        QTest::newRow("fraction") << 1.5 << QStringLiteral("1.5");
        // Whole numbers keep a fraction digit: 2.0 is written "2.0", not "2".
        QTest::newRow("whole number") << 2.0 << QStringLiteral("2.0");
        QTest::newRow("width in points") << 812.0 << QStringLiteral("812.0");
        QTest::newRow("shortest round trip") << 13.7 << QStringLiteral("13.7");
        QTest::newRow("negative") << -0.25 << QStringLiteral("-0.25");
        // JSON has no form for NaN or infinity, so both become null.
        QTest::newRow("not a number") << std::nan("") << QStringLiteral("null");
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << QStringLiteral("null");
    }
    void numbersAsTheBridgeWritesThem()
    {
        QFETCH(double, value);
        QFETCH(QString, written);
        QCOMPARE(PageScriptLiteral::decimal(value), written);
    }

    void bytesAndAbsentNumbers()
    {
        // The result includes its double quotes, so it can go into a script as it is. The bytes 1b
        // 5b 41 encode to G1tB.
        QCOMPARE(PageScriptLiteral::base64(QByteArray("\x1b[A", 3)), QStringLiteral("\"G1tB\""));
        QCOMPARE(PageScriptLiteral::base64(QByteArray("hi")), QStringLiteral("\"aGk=\""));
        QCOMPARE(PageScriptLiteral::integerOrNull(std::nullopt), QStringLiteral("null"));
        QCOMPARE(PageScriptLiteral::integerOrNull(42), QStringLiteral("42"));
    }
};

VORLIX_TEST_MAIN_CORE(PageScriptLiteralTest)
#include "PageScriptLiteralTest.moc"
