// The input trace records and the redacted diagnostic texts: formats,
// numbering, the arm switch, and that no typed character survives.
#include "support/TestMain.h"

#include <TerminalInputCore/MacTerminalTraceRecorder.h>
#include <TerminalInputCore/TerminalDiagnosticText.h>

#include <QRegularExpression>

// Each recorder gets its arm switch and its output as callbacks, so the tests flip a local flag
// and collect the lines in a list.
class TerminalInputTraceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void records()
    {
        bool armed = false;
        QStringList lines;
        // The page and pane names hold spaces and a line feed on purpose: each must come out as
        // "_", or a record could no longer be split at spaces and line ends. The flag is captured
        // by reference, so one recorder sees it change.
        MacTerminalTraceRecorder recorder(QStringLiteral("page 1"), QStringLiteral("%3 x\ny"), [&armed] { return armed; },
                                          [&lines](const QString &line) { lines << line; });
        // Unarmed: only forced records, and no tokens.
        QVERIFY(!recorder.issueToken(QStringLiteral("rawEncoder")));
        // Neither armed nor forced, so this record is dropped. The next one passes because its
        // last argument forces it.
        recorder.record(QStringLiteral("INPUT_INGRESS"), 1, QStringLiteral("x=1"));
        recorder.record(QStringLiteral("NATIVE_TRACE_STATE"), 1, QStringLiteral("armed=false reason=coordinator-create"), true);
        QCOMPARE(lines.size(), 1);
        const QRegularExpression shape(QStringLiteral(
            R"(^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z\] NATIVE_TRACE_STATE nativeEvent=1 page=page_1 pane=%3_x_y currentGeneration=1 armed=false reason=coordinator-create$)"));
        // nativeEvent=1 shows that the dropped record used up no number.
        QVERIFY2(shape.match(lines.at(0)).hasMatch(), qPrintable(lines.at(0)));

        armed = true;
        const auto first = recorder.issueToken(QStringLiteral("rawEncoder"));
        const auto second = recorder.issueToken(QStringLiteral("paste"));
        // Tokens are optional, so both are checked before they are dereferenced.
        QVERIFY(first && second);
        // Numbering starts at 1 although a token was refused earlier: refusals do not count.
        QCOMPARE(first->sequence, 1);
        QCOMPARE(second->sequence, 2);
        recorder.record(QStringLiteral("INPUT_SEND"), 4, QString());
        QVERIFY(lines.at(1).contains(QStringLiteral(" INPUT_SEND nativeEvent=2 ")));
        // The trailing space is the separator before the fields, which are empty here.
        QVERIFY(lines.at(1).endsWith(QStringLiteral("currentGeneration=4 ")));

        recorder.noteSent(*second);
        QCOMPARE(recorder.lastSentSequence(), 2);
        recorder.clearLastSent();
        QVERIFY(!recorder.lastSentSequence());
    }

    void inputFieldsHoldNoContent()
    {
        // The output callback is empty because inputFields() returns its text and this test writes
        // no record.
        MacTerminalTraceRecorder recorder(QStringLiteral("p"), QStringLiteral("%1"), [] { return true; }, {});
        const MacTerminalTraceRecorder::InputToken token{5, QStringLiteral("dom Composition")};
        // No bytes at all give "n/a", whereas the empty array in the last check still gets a hash;
        // both have length 0.
        QCOMPARE(recorder.inputFields(token, std::nullopt), QStringLiteral("inputSeq=5 source=dom_Composition len=0 hash=n/a"));
        const QString one = recorder.inputFields(token, QByteArray("a"));
        QVERIFY(one.startsWith(QStringLiteral("inputSeq=5 source=dom_Composition len=1 hash=")));
        // The hash is keyed: a one-byte input cannot be looked up in a table of plain hashes.
        for (int byte = 0; byte < 256; ++byte)
            QVERIFY(!one.endsWith(QStringLiteral("hash=") + MacTerminalTraceRecorder::fnv1a(QByteArray(1, char(byte)))));
        // Equal input, equal hash within one recorder; another recorder keys differently.
        QCOMPARE(recorder.inputFields(token, QByteArray("a")), one);
        // Page and pane are the same as for the first recorder, so the different hash must come
        // from something each recorder holds for itself.
        MacTerminalTraceRecorder other(QStringLiteral("p"), QStringLiteral("%1"), [] { return true; }, {});
        QVERIFY(other.inputFields(token, QByteArray("a")) != one);
        QVERIFY(recorder.inputFields(token, QByteArray()).contains(QStringLiteral(" len=0 hash=")));
    }

    void plainHash()
    {
        // The plain function is 32-bit FNV-1a. Empty input returns the offset basis 811c9dc5,
        // since no byte is mixed in.
        QCOMPARE(MacTerminalTraceRecorder::fnv1a("abc"), QStringLiteral("1a47e90b"));
        QCOMPARE(MacTerminalTraceRecorder::fnv1a(QByteArray()), QStringLiteral("811c9dc5"));
    }

    // Labels may name keys such as Return or F5, but whatever types a character becomes
    // "printable", so a log does not show which one.
    void keyLabels_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        QTest::newRow("return") << int(Qt::Key_Return) << QStringLiteral("\r") << QStringLiteral("Return");
        QTest::newRow("up") << int(Qt::Key_Up) << QString() << QStringLiteral("Up");
        QTest::newRow("f5") << int(Qt::Key_F5) << QString() << QStringLiteral("F5");
        QTest::newRow("letter") << int(Qt::Key_P) << QStringLiteral("p") << QStringLiteral("printable");
        // Ctrl+P carries the control character 0x10 as text, yet it must be labelled like the
        // plain letter.
        QTest::newRow("ctrl letter") << int(Qt::Key_P) << QStringLiteral("\x10") << QStringLiteral("printable");
        // Key code 0 with text: here the label can rest on the text alone.
        QTest::newRow("kana") << 0 << QStringLiteral("\u3042") << QStringLiteral("printable");
        QTest::newRow("modifier alone") << int(Qt::Key_Control) << QString() << QStringLiteral("special");
    }

    void keyLabels()
    {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(QString, label);
        TerminalKeyPress press;
        press.key = key;
        press.text = text;
        QCOMPARE(TerminalDiagnosticText::keyLabel(press), label);
    }

    void redaction()
    {
        QCOMPARE(TerminalDiagnosticText::redactedBytes(std::nullopt), QStringLiteral("nil"));
        // Control bytes and DEL appear in hex and every other byte becomes "**". ESC [ A therefore
        // shows its ESC and its length, but not which key it was.
        QCOMPARE(TerminalDiagnosticText::redactedBytes(QByteArray("\x1b[A")), QStringLiteral("0x1b ** **"));
        QCOMPARE(TerminalDiagnosticText::redactedBytes(QByteArray("\x03")), QStringLiteral("0x03"));
        // The mask works per byte, so U+00E9 with its two UTF-8 bytes gives two "**".
        QCOMPARE(TerminalDiagnosticText::redactedBytes(QByteArray("\x1bx\x7f\xc3\xa9")), QStringLiteral("0x1b ** 0x7f ** **"));
        QCOMPARE(TerminalDiagnosticText::widthClass(QString()), QStringLiteral("empty"));
        QCOMPARE(TerminalDiagnosticText::widthClass(QStringLiteral("a")), QStringLiteral("halfwidth"));
        QCOMPARE(TerminalDiagnosticText::widthClass(QStringLiteral("\uff41")), QStringLiteral("fullwidth"));
        QCOMPARE(TerminalDiagnosticText::widthClass(QStringLiteral("\u3042")), QStringLiteral("other"));
        // Counts characters as a reader sees them: "e" with a combining accent is one and the kana
        // another, although the string holds three code units.
        QCOMPARE(TerminalDiagnosticText::characterCount(QStringLiteral("e\u0301\u3042")), 2);
    }
};

VORLIX_TEST_MAIN_CORE(TerminalInputTraceTest)
#include "TerminalInputTraceTest.moc"
