// Page calls as they are written: the guarded forms of calls whose value is
// wanted, and neighbouring writes joined and cut without losing a byte.
#include "support/TestMain.h"

#include <LiveTerminal/TerminalPageCall.h>

// Checks the JavaScript text that page calls turn into, and how the bytes of terminal writes are
// merged and split. The table pairs a call with its exact expression, including the guard for a
// page function that does not exist yet. The other test takes two writes through canJoin(), join()
// and takeFront() in turn, so each step builds on the state the previous one left.
class TerminalPageCallTest : public QObject {
    Q_OBJECT

private slots:
    void expressions_data()
    {
        QTest::addColumn<TerminalPageCall>("call");
        QTest::addColumn<QString>("expression");
        QTest::newRow("selection") << TerminalPageCall::getSelection()
                                   << QStringLiteral("window.__termGetSelection && window.__termGetSelection()");
        QTest::newRow("copy mode") << TerminalPageCall::setCopyMode(false)
                                   << QStringLiteral("window.__setCopyMode && window.__setCopyMode(false)");
        // The strict comparison makes the result a real boolean, false even while the flag is
        // undefined.
        QTest::newRow("settled metrics") << TerminalPageCall::metricsSettled()
                                         << QStringLiteral("window.__metricsSettledFlag === true");
        // Whole numbers are written with a decimal, 812 as 812.0. If the function is missing, the
        // page returns the text null instead of failing.
        QTest::newRow("attach geometry")
            << TerminalPageCall::measureAttachGeometry(812, 600.5, 13)
            << QStringLiteral("JSON.stringify(window.__measureAttachGeometry ? "
                              "window.__measureAttachGeometry(812.0, 600.5, 13.0) : null)");
        QTest::newRow("input method armed") << TerminalPageCall::setImeArmed(true)
                                            << QStringLiteral("window.__setImeArmed && window.__setImeArmed(true)");
        // The bytes travel as base64, so hi becomes aGk=, and an absent sequence is written as
        // null.
        QTest::newRow("write") << TerminalPageCall::write("hi", 3, false, std::nullopt)
                               << QStringLiteral("window.__termWrite && window.__termWrite(\"aGk=\", 3, false, null)");
        // A name is placed in the script as code, so one that is not an identifier yields
        // undefined and none of its text.
        QTest::newRow("a name that is not an identifier")
            << TerminalPageCall::function(QStringLiteral("x;alert(1)")) << QStringLiteral("undefined");
    }
    void expressions()
    {
        QFETCH(TerminalPageCall, call);
        QFETCH(QString, expression);
        QCOMPARE(call.expression(), expression);
    }

    void neighbouringWritesJoinAndCut()
    {
        TerminalPageCall first = TerminalPageCall::write("abc", 2, false, 7);
        const TerminalPageCall second = TerminalPageCall::write("defgh", 2, false, 8);
        // canJoin() is asked before join(); these two agree in the attach number 2 and the history
        // flag, and differ only in sequence.
        QVERIFY(first.canJoin(second));
        first.join(second);
        QCOMPARE(first.bytes(), QByteArray("abcdefgh"));
        QCOMPARE(first.arguments().last(), QStringLiteral("8"));  // the later sequence

        // Writes of another attach, history and plain calls stay apart.
        QVERIFY(!first.canJoin(TerminalPageCall::write("x", 3, false, 8)));
        QVERIFY(!first.canJoin(TerminalPageCall::write("x", 2, true, 8)));
        QVERIFY(!first.canJoin(TerminalPageCall::historyChunk("x", 2, false)));
        QVERIFY(!TerminalPageCall::resize(1, 1).canJoin(TerminalPageCall::resize(1, 1)));

        // Cuts the eight joined bytes after the third: abc is returned and defgh stays in first.
        const TerminalPageCall front = first.takeFront(3);
        QCOMPARE(front.bytes(), QByteArray("abc"));
        // Both parts keep the same arguments, so the front piece also carries sequence 8.
        QCOMPARE(front.arguments(), first.arguments());
        QCOMPARE(first.bytes(), QByteArray("defgh"));
        // A batch entry is a JSON array of the function name and its arguments, encoded from the
        // bytes that are left: defgh is ZGVmZ2g=.
        QCOMPARE(first.batchEntry(), QStringLiteral("[\"__termWrite\", [\"ZGVmZ2g=\", 2, false, 8]]"));
    }
};

VORLIX_TEST_MAIN_CORE(TerminalPageCallTest)
#include "TerminalPageCallTest.moc"
