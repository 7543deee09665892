// Frames of the current attach as calls of the terminal page, through the real
// queue into a stand-in page. (What the frames tell the view is the
// coordinator's, and tested there.)
#include "JsPage.h"

#include "support/TestMain.h"

#include <LiveTerminal/PageScriptQueue.h>
#include <LiveTerminal/ScriptPageChannel.h>
#include <LiveTerminal/TerminalFrameDelivery.h>
#include <UiKit/ThemeAccentBridge.h>

#include <QSignalSpy>

namespace {

const QStringList pageFunctions{
    QStringLiteral("__termSetWriteTrace"), QStringLiteral("__termInit"), QStringLiteral("__armFirstReadableFrame"),
    QStringLiteral("__termWrite"), QStringLiteral("__termResize"), QStringLiteral("__reconcileMode"),
    QStringLiteral("__setMouseMode"), QStringLiteral("__setDesktopWheelMode"),
    QStringLiteral("__termTraceSupersededFrame"), QStringLiteral("__termHistoryChunk"), QStringLiteral("__termHistoryEnd")};

// The whole path from delivery through queue and channel to the page. Members are built in the
// order declared, and each takes the one before it, so `page` has to stay first and `delivery`
// last; they are destroyed in reverse.
struct Fixture {
    explicit Fixture(const QString &paneId = QStringLiteral("%7"))
        : channel(page), queue(&channel), delivery(queue, QStringLiteral("6F1C2E3A-0000-4000-8000-00000000ABCD"), paneId)
    {
        page.record(pageFunctions);
    }
    // An index past the end gives an empty list, so a missing call fails a comparison without
    // reading out of range.
    QVariantList call(int index) const { return page.calls().value(index).toList(); }
    QVariantList args(int index) const { return call(index).value(1).toList(); }

    JsPage page;
    ScriptPageChannel channel;
    PageScriptQueue queue;
    TerminalFrameDelivery delivery;
};

} // namespace

// Each test calls the delivery as the owner of an attach would, then reads what arrived in the
// page by position. Most filing happens within one turn of the loop, so the checks first wait for
// the expected number of calls.
class TerminalFrameDeliveryTest : public QObject {
    Q_OBJECT

private slots:
    void readyInitialisesThePage()
    {
        // The theme is shared by the whole process and `ready()` reads the accent colour from it,
        // so it is set before the call and set to another theme at the end.
        ThemeAccentBridge::setTheme(ColorTheme::Indigo);
        Fixture f;
        // The font size 13.7 reaches the page as 13: the fraction is cut off, not rounded. The
        // line height of 1.5 keeps its fraction.
        f.delivery.ready(120, 40, QStringLiteral("owned"), 6, {13.7, false, 500, 1.5}, true);
        QTRY_COMPARE(f.page.calls().size(), 2);

        QCOMPARE(f.call(0).value(0).toString(), QStringLiteral("__termSetWriteTrace"));
        QCOMPARE(f.args(0), (QVariantList{true, QStringLiteral("6F1C2E3A-0000-4000-8000-00000000ABCD"),
                                          QStringLiteral("%7"), 6, QStringLiteral("mac-ready")}));
        QCOMPARE(f.call(1).value(0).toString(), QStringLiteral("__termInit"));
        const QVariantList init = f.args(1);
        QCOMPARE(init.size(), 12);
        // Compares the first nine arguments as one list. The tenth is undefined in JavaScript and
        // comes back as an invalid QVariant, so it is checked on its own below.
        QCOMPARE(init.mid(0, 9), (QVariantList{120, 40, 13, true, QStringLiteral("owned"), false, 500, true,
                                               QStringLiteral("#7B4FE8")}));
        QVERIFY(!init.at(9).isValid());  // undefined
        QCOMPARE(init.at(10).toDouble(), 1.5);
        QCOMPARE(init.at(11), QVariant(true));
        // Looks at the script text itself, since the recorded value alone would not show how the
        // number was written or that the list ends there.
        QVERIFY(f.page.scripts().first().contains(QLatin1String("1.5, true]")));

        // With an open-latency sample waiting, the page is asked for its first readable frame.
        f.delivery.ready(120, 40, QStringLiteral("takeover"), 7, {}, false);
        // The second `ready()` adds two more calls, the trace call included although tracing is
        // off this time, so the request for the first readable frame is the fifth call, at index
        // 4.
        f.delivery.armFirstReadableFrame();
        QTRY_COMPARE(f.page.calls().size(), 5);
        QCOMPARE(f.call(4).value(0).toString(), QStringLiteral("__armFirstReadableFrame"));
        ThemeAccentBridge::setTheme(ColorTheme::Slate);
    }

    // Pane id and mode come from outside the app, so text made to close a string or a script tag
    // must arrive as plain arguments. Each value is read back from its place in the call, and
    // `__pwned` must still be undefined in the page afterwards.
    void outsideTextReachesThePageAsData()
    {
        const QString paneId = QStringLiteral("%1'\");</script><script>window.__pwned=1</script>\\");
        Fixture f(paneId);
        f.delivery.ready(80, 24, QStringLiteral("x'); window.__pwned = 1; ('"), 1, {}, false);
        f.delivery.reconcileMode(QStringLiteral("\"); window.__pwned = 2; (\""));
        QTRY_COMPARE(f.page.calls().size(), 3);
        QCOMPARE(f.args(0).value(2).toString(), paneId);
        QCOMPARE(f.args(1).value(4).toString(), QStringLiteral("x'); window.__pwned = 1; ('"));
        QCOMPARE(f.args(2).value(0).toString(), QStringLiteral("\"); window.__pwned = 2; (\""));
        QVERIFY(f.page.evaluate(QStringLiteral("window.__pwned")).isUndefined());
    }

    // Covers the argument order of live output and history. Output carries the last input number,
    // null when there is none and 12 in the last call, while history has no such argument. The
    // history calls between the two outputs also keep them from being joined.
    void outputCarriesGenerationAndLastSentInput()
    {
        Fixture f;
        f.delivery.output(QByteArray("\x1b[1mok\r\n", 8), 4, std::nullopt);
        f.delivery.history("older", 4);
        f.delivery.historyEnd(4);
        f.delivery.output("!", 4, 12);
        QTRY_COMPARE(f.page.calls().size(), 4);
        QCOMPARE(f.args(0), (QVariantList{QStringLiteral("G1sxbW9rDQo="), 4, false, QVariant::fromValue(nullptr)}));
        QCOMPARE(f.args(1), (QVariantList{QStringLiteral("b2xkZXI="), 4, false}));
        QCOMPARE(f.args(2), (QVariantList{4, false}));
        QCOMPARE(f.args(3), (QVariantList{QStringLiteral("IQ=="), 4, false, 12}));
    }

    // A resize goes to the page whichever mode was confirmed last, "observer" included, and keeps
    // its place between the mode calls.
    void geometryAndConfirmedMode()
    {
        Fixture f;
        f.delivery.reconcileMode(QStringLiteral("owned"));
        f.delivery.geometry(100, 30);
        f.delivery.reconcileMode(QStringLiteral("observer"));
        f.delivery.geometry(90, 20);
        QTRY_COMPARE(f.page.calls().size(), 4);
        QCOMPARE(f.page.callNames(), (QStringList{QStringLiteral("__reconcileMode"), QStringLiteral("__termResize"),
                                                  QStringLiteral("__reconcileMode"), QStringLiteral("__termResize")}));
        QCOMPARE(f.args(1), (QVariantList{100, 30}));
        QCOMPARE(f.args(2), (QVariantList{QStringLiteral("observer")}));
    }

    // Mode calls carry the generation of their attach and are dropped once it is superseded.
    // Geometry carries none, so the resize filed under generation 3 still arrives after the switch
    // to 4, followed by the new attach's mouse mode.
    void modesOfASupersededAttachNeverArrive()
    {
        Fixture f;
        f.queue.setGeneration(3);
        f.delivery.mouseMode(true, 3);
        f.delivery.desktopWheelMode(true, true, QStringLiteral("sgr"), std::nullopt, 3);
        f.delivery.geometry(90, 20);
        f.queue.setGeneration(4);  // before the queue flushed
        f.delivery.mouseMode(false, 4);
        QTRY_COMPARE(f.page.calls().size(), 2);
        QCOMPARE(f.page.callNames(), (QStringList{QStringLiteral("__termResize"), QStringLiteral("__setMouseMode")}));
        QCOMPARE(f.args(1), (QVariantList{false}));
    }

    void desktopWheelModeAsAnObject()
    {
        Fixture f;
        // `alternate` is the one value that has to be present. Without it no call is made, even
        // though the others are set.
        f.delivery.desktopWheelMode(true, std::nullopt, QStringLiteral("sgr"), true, 0);  // no alternate: nothing
        f.delivery.desktopWheelMode(false, true, QStringLiteral("sgr\"</script>"), std::nullopt, 0);
        QTRY_COMPARE(f.page.calls().size(), 1);
        const QVariantMap payload = f.args(0).value(0).toMap();
        // An absent optional value leaves its key out of the object and is not sent as null, so
        // the map has three keys.
        QCOMPARE(payload, (QVariantMap{{QStringLiteral("enabled"), false},
                                       {QStringLiteral("alternate"), true},
                                       {QStringLiteral("mouseEncoding"), QStringLiteral("sgr\"</script>")}}));
    }

    // The same call starting from encoded JSON. An invalid payload column means that nothing may
    // reach the page.
    void desktopWheelModeFromEncodedJson_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QVariant>("payload");  // invalid: no call
        QTest::newRow("object") << QByteArray("{\"enabled\":true,\"alternate\":false,\"applicationCursor\":true}")
                                << QVariant(QVariantMap{{QStringLiteral("enabled"), true},
                                                        {QStringLiteral("alternate"), false},
                                                        {QStringLiteral("applicationCursor"), true}});
        QTest::newRow("no alternate") << QByteArray("{\"enabled\":true}") << QVariant();
        // Valid JSON followed by script. The text has to parse as a whole, so the trailing part
        // makes the entire input rejected and the object at its start is not used.
        QTest::newRow("not json") << QByteArray("{\"enabled\":true,\"alternate\":true});alert(1);({") << QVariant();
        QTest::newRow("array") << QByteArray("[{\"alternate\":true}]") << QVariant();
        // `enabled` is missing here and the call is still made without it. The doubled backslash
        // puts a JSON escape in the input, so the page must receive the real U+2028 character and
        // not the six characters of the escape.
        QTest::newRow("script in a string")
            << QByteArray("{\"alternate\":true,\"mouseEncoding\":\"'</script><script>x()</script>\\u2028\"}")
            << QVariant(QVariantMap{{QStringLiteral("alternate"), true},
                                    {QStringLiteral("mouseEncoding"),
                                     QStringLiteral("'</script><script>x()</script>\u2028")}});
    }

    void desktopWheelModeFromEncodedJson()
    {
        QFETCH(QByteArray, json);
        QFETCH(QVariant, payload);
        Fixture f;
        f.delivery.desktopWheelMode(json, 0);
        f.delivery.geometry(80, 24);  // a later call, so "no call" is seen as such
        // The resize is filed last and order is kept, so once it has arrived, a mode call would
        // have arrived before it. This avoids waiting a fixed time to show that nothing came.
        QTRY_VERIFY(!f.page.calls().isEmpty() && f.page.callNames().last() == QLatin1String("__termResize"));
        if (!payload.isValid()) {
            QCOMPARE(f.page.callNames(), QStringList{QStringLiteral("__termResize")});
            return;
        }
        QCOMPARE(f.page.callNames().first(), QStringLiteral("__setDesktopWheelMode"));
        QCOMPARE(f.args(0).value(0).toMap(), payload.toMap());
    }

    // The last argument switches tracing on, so the first of the two otherwise equal calls sends
    // nothing. The page gets the frame's own generation, 2, next to the current one, 3, which is
    // taken from the queue, and then the size of 512.
    void supersededFramesAreTracedOnlyWhenArmed()
    {
        Fixture f;
        f.queue.setGeneration(3);
        f.delivery.traceSupersededFrame(QStringLiteral("OUTPUT"), 2, 512, false);
        f.delivery.traceSupersededFrame(QStringLiteral("OUTPUT"), 2, 512, true);
        QTRY_COMPARE(f.page.calls().size(), 1);
        QCOMPARE(f.args(0), (QVariantList{QStringLiteral("OUTPUT"), 2, 3, 512}));
    }
};

VORLIX_TEST_MAIN_CORE(TerminalFrameDeliveryTest)
#include "TerminalFrameDeliveryTest.moc"
