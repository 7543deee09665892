// Messages of the terminal page: each known event with its fields becomes one
// typed signal; everything malformed is ignored.
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <LiveTerminal/TerminalPageBridge.h>

#include <QStringList>

// A message written with single quotes for readability.
static QString bridgeMessage(const char *text)
{
    // Every single quote turns into a double quote, so no message written this way can hold an
    // apostrophe in its text. A doubled backslash in the C++ literal leaves one in the JSON: \\r
    // arrives as the escape \r, which the JSON parser turns into a carriage return.
    return QString::fromUtf8(text).replace(QLatin1Char('\''), QLatin1Char('"'));
}

// Feeds JSON messages to a TerminalPageBridge and checks which signals come out. dispatch() takes
// its rows from dispatch_data() and gives each one a new bridge; connectAll() turns every signal
// it listens to into one line of text, and the collected lines are compared with the expected one.
// A separate test covers a bridge that is closed. A new event needs a row in the table and a
// listener in connectAll(), both spelling the line alike, since a signal without a listener leaves
// no trace here.
class TerminalPageBridgeTest : public QObject {
    Q_OBJECT

private slots:
    // The rows fall into two kinds when a field is missing or wrong: some events are dropped
    // whole, others go out with a fallback value. The expected line pins which of the two applies.
    void dispatch_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");  // empty: nothing
        // The bytes show as hex: l is 6c, s is 73 and the escaped carriage return is 0d.
        QTest::newRow("typed text as UTF-8") << bridgeMessage("{'e':'input','data':'ls\\r'}") << QStringLiteral("input 6c 73 0d");
        // One character becomes two bytes, because é is c3 a9 in UTF-8.
        QTest::newRow("text beyond ASCII") << bridgeMessage("{'e':'input','data':'é'}") << QStringLiteral("input c3 a9");
        // Four base64 characters carry three bytes, and both input events end in the same signal.
        QTest::newRow("bytes in base64") << bridgeMessage("{'e':'inputBytes','data':'G1tB'}") << QStringLiteral("input 1b 5b 41");
        // One bad character rejects the whole message; the part that could still be decoded is not
        // sent.
        QTest::newRow("bytes not base64") << bridgeMessage("{'e':'inputBytes','data':'G1t!'}") << QStringLiteral("");
        // The first four characters are valid by themselves, so this row fails if the é is merely
        // skipped or lost in a conversion to ASCII.
        QTest::newRow("bytes beyond the alphabet") << bridgeMessage("{'e':'inputBytes','data':'G1tBé'}") << QStringLiteral("");
        QTest::newRow("input without data") << bridgeMessage("{'e':'input'}") << QStringLiteral("");
        // A number is not converted to the text 7.
        QTest::newRow("input of another type") << bridgeMessage("{'e':'input','data':7}") << QStringLiteral("");
        QTest::newRow("page loaded") << bridgeMessage("{'e':'pageLoaded','context':'initial'}") << QStringLiteral("pageLoaded initial");
        // A missing context does not drop the event, unlike missing input data: the word unknown
        // stands in for it.
        QTest::newRow("page loaded without context") << bridgeMessage("{'e':'pageLoaded'}") << QStringLiteral("pageLoaded unknown");
        QTest::newRow("first readable frame") << bridgeMessage("{'e':'firstReadableFrame'}") << QStringLiteral("firstReadableFrame");
        QTest::newRow("ready from the page") << bridgeMessage("{'e':'ready'}") << QStringLiteral("");
        QTest::newRow("web link") << bridgeMessage("{'e':'openUrl','url':'https://example.com/a?b=1'}")
                                  << QStringLiteral("openUrl https://example.com/a?b=1");
        // The scheme is matched without regard to case, and QUrl stores it in lower case, hence
        // the different spelling in the expected line.
        QTest::newRow("web scheme in capitals") << bridgeMessage("{'e':'openUrl','url':'HTTPS://example.com'}")
                                                << QStringLiteral("openUrl https://example.com");
        QTest::newRow("mail link") << bridgeMessage("{'e':'openUrl','url':'mailto:a@example.com'}") << QStringLiteral("");
        // Text without a scheme is not resolved against the page's own address.
        QTest::newRow("relative text") << bridgeMessage("{'e':'openUrl','url':'docs/readme'}") << QStringLiteral("");
        QTest::newRow("script link") << bridgeMessage("{'e':'openUrl','url':'javascript:void 0'}") << QStringLiteral("");
        QTest::newRow("copy mode") << bridgeMessage("{'e':'copyMode','active':true}") << QStringLiteral("copyMode 1");
        // A missing flag counts as false, and the signal is still sent.
        QTest::newRow("copy mode without active") << bridgeMessage("{'e':'copyMode'}") << QStringLiteral("copyMode 0");
        QTest::newRow("width grow") << bridgeMessage("{'e':'widthGrow'}") << QStringLiteral("widthGrow");
        QTest::newRow("older history") << bridgeMessage("{'e':'requestOlderHistory'}") << QStringLiteral("requestOlderHistory");
        // The json field is itself a string, so its content is handed on as text and not parsed
        // into an object.
        QTest::newRow("render anomaly") << bridgeMessage("{'e':'renderAnomaly','json':'{}'}") << QStringLiteral("renderAnomaly {}");
        QTest::newRow("viewport resize") << bridgeMessage("{'e':'viewportResize','cols':120,'rows':40}") << QStringLiteral("viewportResize 120 40");
        // Both sizes must be present as whole JSON numbers. This row and the next two show that a
        // missing value gets no default, 120.5 is not rounded and the text 120 is not converted.
        QTest::newRow("viewport resize without rows") << bridgeMessage("{'e':'viewportResize','cols':120}") << QStringLiteral("");
        QTest::newRow("viewport resize with a fraction") << bridgeMessage("{'e':'viewportResize','cols':120.5,'rows':40}") << QStringLiteral("");
        QTest::newRow("viewport resize with text") << bridgeMessage("{'e':'viewportResize','cols':'120','rows':40}") << QStringLiteral("");
        QTest::newRow("cursor key mode") << bridgeMessage("{'e':'cursorKeyMode','active':true}") << QStringLiteral("cursorKeyMode 1");
        QTest::newRow("bracketed paste mode") << bridgeMessage("{'e':'bracketedPasteMode','active':false}")
                                              << QStringLiteral("bracketedPasteMode 0");
        QTest::newRow("input method commit") << bridgeMessage("{'e':'imeCommit','text':'日本'}") << QStringLiteral("imeCommit 日本");
        QTest::newRow("composition start") << bridgeMessage("{'e':'compositionBoundary','kind':'start'}") << QStringLiteral("composition start");
        QTest::newRow("composition end") << bridgeMessage("{'e':'compositionBoundary','kind':'end'}") << QStringLiteral("composition end");
        // Only start and end have a signal; any other kind is dropped and not mapped to one of
        // them.
        QTest::newRow("composition of another kind") << bridgeMessage("{'e':'compositionBoundary','kind':'update'}") << QStringLiteral("");
        QTest::newRow("apply tap") << bridgeMessage("{'e':'applyTap','line':'x'}") << QStringLiteral("applyTap x");
        QTest::newRow("content parity") << bridgeMessage("{'e':'contentParity','payload':'p'}") << QStringLiteral("contentParity p");
        QTest::newRow("input method diagnosis") << bridgeMessage("{'e':'imeDiag','line':'d'}") << QStringLiteral("imeDiag d");
        // The brackets come from the listener and make the three spaces visible: a selection of
        // blanks is passed on untrimmed.
        QTest::newRow("copied selection") << bridgeMessage("{'e':'copySelection','text':'   '}") << QStringLiteral("copySelection [   ]");
        // A copy without text is reported through a signal of its own, so the receiver can tell it
        // from a selection that is blank.
        QTest::newRow("selection without text") << bridgeMessage("{'e':'copySelection'}") << QStringLiteral("copySelection invalid");
        // The JSON object arrives as a QVariantMap, from which the listener prints the backlog
        // entry.
        QTest::newRow("script answer") << bridgeMessage("{'e':'scriptAnswer','ticket':7,'value':{'backlog':2}}")
                                       << QStringLiteral("scriptAnswer 7 map backlog=2");
        // Null is still an answer: ticket 8 is reported, with an invalid QVariant as its value.
        QTest::newRow("script answer of null") << bridgeMessage("{'e':'scriptAnswer','ticket':8,'value':null}")
                                               << QStringLiteral("scriptAnswer 8 invalid");
        // A ticket has to be a whole number above 0. Here and in the next three rows it is absent,
        // 0, 1.5 and text, and each time the answer is dropped although its value is fine.
        QTest::newRow("script answer without ticket") << bridgeMessage("{'e':'scriptAnswer','value':1}") << QStringLiteral("");
        QTest::newRow("script answer with ticket 0") << bridgeMessage("{'e':'scriptAnswer','ticket':0,'value':1}")
                                                     << QStringLiteral("");
        QTest::newRow("script answer with a fraction") << bridgeMessage("{'e':'scriptAnswer','ticket':1.5,'value':1}")
                                                       << QStringLiteral("");
        QTest::newRow("script answer with ticket as text") << bridgeMessage("{'e':'scriptAnswer','ticket':'1','value':1}")
                                                           << QStringLiteral("");
        // Event names are compared with their letter case, unlike web schemes.
        QTest::newRow("name in other letter case") << bridgeMessage("{'e':'Input','data':'x'}") << QStringLiteral("");
        QTest::newRow("unknown event") << bridgeMessage("{'e':'launch'}") << QStringLiteral("");
        QTest::newRow("event name of another type") << bridgeMessage("{'e':1}") << QStringLiteral("");
        QTest::newRow("no event name") << bridgeMessage("{'data':'x'}") << QStringLiteral("");
        // The array is valid JSON, but the top level must be an object for the fields to be found.
        QTest::newRow("not an object") << bridgeMessage("['input','x']") << QStringLiteral("");
        QTest::newRow("not JSON") << QStringLiteral("input") << QStringLiteral("");
    }
    void dispatch()
    {
        QFETCH(QString, message);
        QFETCH(QString, expected);
        TerminalPageBridge bridge;
        QStringList seen;
        // The listeners must be in place before the message is posted, because a signal emitted
        // earlier would go unrecorded.
        connectAll(bridge, seen);
        bridge.postMessage(message);
        // Some events are dispatched later and not inside postMessage(), so they get their turn
        // before the lines are compared.
        TestWait::run(0);
        // Comparing the whole list also catches a second or an additional signal. An empty
        // expectation means an empty list, not a list holding one empty line.
        QCOMPARE(seen, expected.isEmpty() ? QStringList() : QStringList{expected});
    }

    // Covers both sides of close(): copyMode is posted before it and still waiting, input is
    // posted after it. Neither may reach a listener.
    void closedBridgeDispatchesNothing()
    {
        TerminalPageBridge bridge;
        QStringList seen;
        connectAll(bridge, seen);
        // A deferred event whose bridge closes before it runs is dropped too.
        bridge.postMessage(bridgeMessage("{'e':'copyMode','active':true}"));
        bridge.close();
        bridge.postMessage(bridgeMessage("{'e':'input','data':'x'}"));
        // Without this turn the list would be empty simply because the deferred copyMode had not
        // run yet, and the check would prove nothing about close().
        TestWait::run(0);
        QVERIFY(seen.isEmpty());
    }

private:
    // Connects one listener to each signal under test. The list is held by reference, so it must
    // stay alive for as long as the bridge can emit.
    static void connectAll(TerminalPageBridge &b, QStringList &lines)
    {
        // Each listener below keeps its own copy of this lambda, but every copy refers to the same
        // list, so the lines stand in the order of the signals.
        auto add = [&lines](const QString &line) { lines.append(line); };
        // The separator keeps the bytes readable, as in 1b 5b 41.
        connect(&b, &TerminalPageBridge::input, &b, [add](const QByteArray &bytes) { add("input " + bytes.toHex(' ')); });
        connect(&b, &TerminalPageBridge::pageLoaded, &b, [add](const QString &c) { add("pageLoaded " + c); });
        connect(&b, &TerminalPageBridge::firstReadableFrame, &b, [add]() { add("firstReadableFrame"); });
        connect(&b, &TerminalPageBridge::openUrlRequested, &b, [add](const QUrl &u) { add("openUrl " + u.toString()); });
        // A bool is formatted as a number, so the lines end in 1 or 0 and not in true or false.
        connect(&b, &TerminalPageBridge::copyModeChanged, &b, [add](bool a) { add(QStringLiteral("copyMode %1").arg(a)); });
        connect(&b, &TerminalPageBridge::widthGrowRequested, &b, [add]() { add("widthGrow"); });
        connect(&b, &TerminalPageBridge::olderHistoryRequested, &b, [add]() { add("requestOlderHistory"); });
        connect(&b, &TerminalPageBridge::renderAnomaly, &b, [add](const QString &j) { add("renderAnomaly " + j); });
        connect(&b, &TerminalPageBridge::viewportResized, &b,
                [add](int c, int r) { add(QStringLiteral("viewportResize %1 %2").arg(c).arg(r)); });
        connect(&b, &TerminalPageBridge::cursorKeyModeChanged, &b,
                [add](bool a) { add(QStringLiteral("cursorKeyMode %1").arg(a)); });
        connect(&b, &TerminalPageBridge::bracketedPasteModeChanged, &b,
                [add](bool a) { add(QStringLiteral("bracketedPasteMode %1").arg(a)); });
        connect(&b, &TerminalPageBridge::imeCommitted, &b, [add](const QString &t) { add("imeCommit " + t); });
        connect(&b, &TerminalPageBridge::compositionStarted, &b, [add]() { add("composition start"); });
        connect(&b, &TerminalPageBridge::compositionEnded, &b, [add]() { add("composition end"); });
        connect(&b, &TerminalPageBridge::applyTap, &b, [add](const QString &l) { add("applyTap " + l); });
        connect(&b, &TerminalPageBridge::contentParity, &b, [add](const QString &p) { add("contentParity " + p); });
        connect(&b, &TerminalPageBridge::imeDiag, &b, [add](const QString &l) { add("imeDiag " + l); });
        connect(&b, &TerminalPageBridge::copySelection, &b, [add](const QString &t) { add("copySelection [" + t + "]"); });
        connect(&b, &TerminalPageBridge::copySelectionInvalid, &b, [add]() { add("copySelection invalid"); });
        // Gives three kinds of value distinct texts: a map, another valid value, and an invalid
        // one, which keeps the initial word.
        connect(&b, &TerminalPageBridge::scriptAnswered, &b, [add](quint64 ticket, const QVariant &value) {
            QString shown = QStringLiteral("invalid");
            // Maps are handled first because QVariant::toString() gives an empty string for them.
            if (value.typeId() == QMetaType::QVariantMap)
                shown = QStringLiteral("map backlog=") + value.toMap().value(QStringLiteral("backlog")).toString();
            else if (value.isValid())
                shown = value.toString();
            // The value is appended after arg() has run, so a percent sign in it cannot be taken
            // for a placeholder.
            add(QStringLiteral("scriptAnswer %1 ").arg(ticket) + shown);
        });
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// here, after the class.
VORLIX_TEST_MAIN_CORE(TerminalPageBridgeTest)
#include "TerminalPageBridgeTest.moc"
