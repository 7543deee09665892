// Keys aimed at a terminal view: the routing rules, and the capture ahead of
// the focused item in a real window: keys the terminal takes never reach the
// item, plain Control combinations are not lost to the app's shortcuts,
// Ctrl+Shift combinations are, and Ctrl+Shift+V pastes. Keys handled in one
// pass keep the gaps their events carry; copy and paste keys work detached;
// a middle click pastes the primary selection through the guarded paste.
#include "RecordingTransport.h"
#include "support/TestMain.h"

#include <LiveTerminal/TerminalInputPath.h>
#include <LiveTerminal/TerminalKeyCapture.h>
#include <LiveTerminal/TerminalPageHost.h>
#include <LiveTerminal/WebViewScriptRunner.h>
#include <Platform/InMemoryInputMethodSource.h>
#include <Platform/InMemoryUrlOpener.h>

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QQuickItem>
#include <QQuickWindow>
#include <QShortcut>

using Route = TerminalKeyCapture::Route;
// QTest keeps column values in a QVariant, so the enum must be a metatype before routes_data adds
// a Route column. The macro has to stay at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(TerminalKeyCapture::Route)

namespace {

// Stands in for the web engine's focused item: records the keys and the
// mouse buttons it is given.
class RecordingItem : public QQuickItem {
public:
    // A QQuickItem accepts no mouse buttons by default. Without this, mousePressEvent would not
    // run and an empty press list after a middle click would prove nothing.
    RecordingItem() { setAcceptedMouseButtons(Qt::AllButtons); }

    QList<int> keys;
    QList<Qt::MouseButton> presses;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        keys << event->key();
        event->accept();
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        presses << event->button();
        event->accept();
    }
};

// A terminal view in a shown window: its focused item under the captured
// view, an input path whose attach and transport the test sets, and the
// page's selection answered as the page would.
struct CaptureRig {
    // Members are destroyed in reverse order: the capture first, then the window, then the input
    // path, and after it the transport, sources and host it points to. Place a new member after
    // whatever it refers to.
    RecordingTransport transport;
    InMemoryInputMethodSource inputMethods;
    InMemoryUrlOpener opener;
    TerminalPageHost host{QStringLiteral("%1"), opener, TerminalPageHost::defaultPageUrl(),
                          TerminalPageHost::Transport::Script};
    // Read by the target's lambda at each call, as is hasTransport, so a test can change either
    // after the rig is built.
    bool isAttached = true;
    bool hasTransport = true;
    QString pageSelection = QStringLiteral("selected on the page");
    // The primary selection (the test platform has none of its own).
    QMimeData primary;
    std::unique_ptr<TerminalInputPath> input;
    QQuickWindow window;
    QQuickItem *view = nullptr;
    RecordingItem *focused = nullptr;
    TerminalKeyCapture capture;

    CaptureRig()
    {
        TerminalInputPath::Target target;
        target.attached = [this] { return isAttached; };
        target.attachGeneration = [] { return qint64(1); };
        target.transport = [this]() -> TerminalTransportClient * { return hasTransport ? &transport : nullptr; };
        TerminalInputPath::Options options;
        options.inputMethods = &inputMethods;
        options.diagnostics = TerminalInputDiagnostics::underHome(QDir::homePath() + QStringLiteral("/.diag"), false);
        // Requests for the selection get the rig's own data and the others get the application
        // clipboard, so a test can give the two different texts and see which was pasted.
        options.clipboardData = [this](QClipboard::Mode mode) -> const QMimeData * {
            return mode == QClipboard::Selection ? &primary : QGuiApplication::clipboard()->mimeData(mode);
        };
        input = std::make_unique<TerminalInputPath>(target, options);
        input->connectPage(&host);
        // Queued, so the answer comes from the event loop after runRequested has returned. A copy
        // is therefore unfinished when keyClick returns, and its result has to be awaited.
        QObject::connect(
            host.runner(), &WebViewScriptRunner::runRequested, host.runner(),
            [this](quint64 ticket, const QString &script) {
                if (script.contains(QLatin1String("__termGetSelection")))
                    host.runner()->complete(ticket, pageSelection);
            },
            Qt::QueuedConnection);

        window.resize(300, 200);
        view = new QQuickItem(window.contentItem());
        view->setSize(QSizeF(300, 200));
        focused = new RecordingItem;
        focused->setParentItem(view);
        // The item covers the whole view, so a click at (150, 100) would land on it if the capture
        // let it through.
        focused->setSize(QSizeF(300, 200));
        capture.setView(view);
        capture.setInput(input.get());
    }

    // Returns a bool because QTest's checks expand to a plain return, which fits void functions;
    // callers wrap it in QVERIFY.
    bool show()
    {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        focused->forceActiveFocus();
        return focused->hasActiveFocus();
    }
};

} // namespace

// Two functions check the helpers route and pressOf without a window. The others send events to a
// shown window and compare the bytes in the transport with what the focused item recorded: a key
// the terminal takes leaves the item's list empty, and a letter left to the page adds no bytes.
class TerminalKeyCaptureTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Return goes to the page while composing even without an input method, but Shift makes it
    // raw. Backspace needs both composing and an input method to reach the page, and an arrow
    // stays raw with both set.
    void routes_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("inputMethod");
        QTest::addColumn<bool>("composing");
        QTest::addColumn<Route>("route");
        const int shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
        QTest::newRow("latin layout: letters raw") << int(Qt::Key_A) << 0 << "a" << false << false << Route::RawEncoder;
        QTest::newRow("input method: letters to the page") << int(Qt::Key_A) << 0 << "a" << true << false << Route::DomComposition;
        QTest::newRow("input method: shift-letter to the page") << int(Qt::Key_A) << shift << "A" << true << false << Route::DomComposition;
        QTest::newRow("input method: ctrl-letter raw") << int(Qt::Key_A) << ctrl << "\x01" << true << false << Route::RawEncoder;
        QTest::newRow("input method: arrow raw") << int(Qt::Key_Left) << 0 << "" << true << true << Route::RawEncoder;
        QTest::newRow("return while composing: page") << int(Qt::Key_Return) << 0 << "\r" << false << true << Route::DomComposition;
        QTest::newRow("shift-return while composing: raw") << int(Qt::Key_Return) << shift << "\r" << true << true << Route::RawEncoder;
        QTest::newRow("backspace composing with input method: page") << int(Qt::Key_Backspace) << 0 << "\b" << true << true << Route::DomComposition;
        QTest::newRow("backspace composing without input method: raw") << int(Qt::Key_Backspace) << 0 << "\b" << false << true << Route::RawEncoder;
        // Key code 0 gives no hint, so the route has to come from the text: an "e" followed by a
        // combining accent.
        QTest::newRow("combining mark is printable") << 0 << 0 << "e\u0301" << true << false << Route::DomComposition;
    }

    void routes()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(bool, inputMethod);
        QFETCH(bool, composing);
        QFETCH(Route, route);
        TerminalKeyPress press;
        press.key = key;
        press.modifiers = Qt::KeyboardModifiers::fromInt(modifiers);
        press.text = text;
        QCOMPARE(TerminalKeyCapture::route(press, inputMethod, composing), route);
    }

    // The character is recovered even where Control has turned the text into a control character:
    // Ctrl+C carries \x03 and yields "c". Shift is kept, so Alt+Shift+X stays "X", and an arrow
    // yields an empty string.
    void charactersIgnoringModifiers()
    {
        const auto ignoring = [](int key, Qt::KeyboardModifiers mods, const QString &text) {
            return TerminalKeyCapture::pressOf(QKeyEvent(QEvent::KeyPress, key, mods, text)).textIgnoringModifiers;
        };
        QCOMPARE(ignoring(Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03")), QStringLiteral("c"));
        QCOMPARE(ignoring(Qt::Key_X, Qt::AltModifier | Qt::ShiftModifier, QStringLiteral("X")), QStringLiteral("X"));
        QCOMPARE(ignoring(Qt::Key_BracketLeft, Qt::ControlModifier, QStringLiteral("\x1b")), QStringLiteral("["));
        QCOMPARE(ignoring(Qt::Key_Up, {}, QString()), QString());
    }

    // The steps share one window and one transport, so the counts build on each other: three typed
    // frames, a paste as the fourth, then a letter for the page that adds none. Reordering them
    // changes the expected lists.
    void captureAheadOfTheFocusedItem()
    {
        RecordingTransport transport;
        InMemoryInputMethodSource inputMethods;
        TerminalInputPath::Target target;
        target.attached = [] { return true; };
        target.attachGeneration = [] { return qint64(1); };
        target.transport = [&transport]() -> TerminalTransportClient * { return &transport; };
        TerminalInputPath::Options options;
        options.inputMethods = &inputMethods;
        options.diagnostics = TerminalInputDiagnostics::underHome(QDir::homePath() + QStringLiteral("/.diag"), false);
        TerminalInputPath input(target, options);

        QQuickWindow window;
        window.resize(300, 200);
        auto *view = new QQuickItem(window.contentItem());
        auto *focused = new RecordingItem;
        focused->setParentItem(view);
        TerminalKeyCapture capture;
        capture.setView(view);
        capture.setInput(&input);
        int appShortcut = 0, appCtrlShortcut = 0;
        // Both shortcuts use K and differ in Shift alone, so the two counters show that the
        // capture wins for Ctrl+K and gives way for Ctrl+Shift+K.
        QShortcut ctrlShiftK(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K), &window);
        connect(&ctrlShiftK, &QShortcut::activated, this, [&appShortcut] { ++appShortcut; });
        QShortcut ctrlK(QKeySequence(Qt::CTRL | Qt::Key_K), &window);
        connect(&ctrlK, &QShortcut::activated, this, [&appCtrlShortcut] { ++appCtrlShortcut; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        focused->forceActiveFocus();
        QVERIFY(focused->hasActiveFocus());

        QTest::keyClick(&window, Qt::Key_A);
        QTest::keyClick(&window, Qt::Key_Up);
        QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
        QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        // Four clicks give three frames: the letter, the cursor-up sequence and byte 0x0b for
        // Ctrl+K.
        QCOMPARE(transport.inputs, (QList<QByteArray>{"a", "\x1b[A", "\x0b"}));
        QCOMPARE(appCtrlShortcut, 0);
        QCOMPARE(appShortcut, 1);
        QCOMPARE(focused->keys, QList<int>{});

        // Ctrl+Shift+V pastes the clipboard as one frame.
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        QTest::keyClick(&window, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(transport.inputs.last(), QByteArray("pasted"));

        // With an input method armed, letters go on to the page's composition.
        inputMethods.set(true, QStringLiteral("mozc-jp"));
        QTRY_VERIFY(input.imeArmed());
        QTest::keyClick(&window, Qt::Key_N, {});
        QCOMPARE(focused->keys, QList<int>{Qt::Key_N});
        QCOMPARE(transport.inputs.size(), 4);
        // An app shortcut ends a composition and disarms.
        QTest::keyClick(&window, Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier);
        // No QShortcut is registered for this combination, so disarming follows from the keys
        // themselves and not from a shortcut having fired.
        QVERIFY(!input.imeArmed());
    }

    // Two presses of one key, handled in the same pass of the event loop: the
    // gap between their events decides, not when they were handled.
    void keysKeepTheGapsTheyWereTypedWith_data()
    {
        // The rows bracket the limit for a repeated report: 5 ms apart counts as one press, 21 ms
        // apart as two.
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<QList<QByteArray>>("sent");
        QTest::newRow("typed 100 ms apart: both") << 100 << QList<QByteArray>{"l", "l"};
        QTest::newRow("typed 21 ms apart: both") << 21 << QList<QByteArray>{"l", "l"};
        QTest::newRow("one press reported twice (5 ms): once") << 5 << QList<QByteArray>{"l"};
        QTest::newRow("same event time: once") << 0 << QList<QByteArray>{"l"};
    }

    void keysKeepTheGapsTheyWereTypedWith()
    {
        QFETCH(int, gapMs);
        QFETCH(QList<QByteArray>, sent);
        CaptureRig rig;
        QVERIFY(rig.show());
        const quint64 typedAt = 5'000'000;
        for (const quint64 at : {typedAt, typedAt + quint64(gapMs)}) {
            auto *event = new QKeyEvent(QEvent::KeyPress, Qt::Key_L, Qt::NoModifier, QStringLiteral("l"));
            event->setTimestamp(at);
            // The event queue takes ownership of a posted event, hence the new without a delete.
            QCoreApplication::postEvent(&rig.window, event);
        }
        // Delivers both presses before returning. Their handling times are almost equal, so a
        // decision based on the clock at handling would also drop the second press of the 100 ms
        // row.
        QCoreApplication::sendPostedEvents(&rig.window, QEvent::KeyPress);
        QCOMPARE(rig.transport.inputs, sent);
        // A press dropped as a repeat is swallowed as well, not handed on to the item.
        QCOMPARE(rig.focused->keys, QList<int>{});
    }

    // Copy needs no attach; a paste goes out whenever a transport can take it.
    void copyAndPasteKeysWhileDetached_data()
    {
        QTest::addColumn<bool>("attached");
        QTest::addColumn<bool>("transport");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QList<QByteArray>>("sent");
        const QString page = QStringLiteral("selected on the page"), mine = QStringLiteral("on the clipboard");
        QTest::newRow("attached: copy") << true << true << int(Qt::Key_C) << page << QList<QByteArray>{};
        QTest::newRow("detached: copy") << false << false << int(Qt::Key_C) << page << QList<QByteArray>{};
        QTest::newRow("detached, a transport: paste sent")
            << false << true << int(Qt::Key_V) << mine << QList<QByteArray>{"on the clipboard"};
        QTest::newRow("detached, no transport: paste dropped")
            << false << false << int(Qt::Key_V) << mine << QList<QByteArray>{};
    }

    void copyAndPasteKeysWhileDetached()
    {
        QFETCH(bool, attached);
        QFETCH(bool, transport);
        QFETCH(int, key);
        QFETCH(QString, clipboard);
        QFETCH(QList<QByteArray>, sent);
        CaptureRig rig;
        rig.isAttached = attached;
        rig.hasTransport = transport;
        QGuiApplication::clipboard()->setText(QStringLiteral("on the clipboard"));
        QVERIFY(rig.show());
        QTest::keyClick(&rig.window, Qt::Key(key), Qt::ControlModifier | Qt::ShiftModifier);
        // Awaited because a copy completes through the rig's queued answer. In the paste rows the
        // text already matches, so this passes at once.
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), clipboard);
        QCOMPARE(rig.transport.inputs, sent);
        QCOMPARE(rig.focused->keys, QList<int>{});
    }

    // The primary selection goes through the guarded paste: bracketed, with
    // nothing inside able to end the bracket; the view never sees the click.
    void middleClickPastesThePrimarySelection()
    {
        CaptureRig rig;
        rig.input->setBracketedPasteMode(true);
        rig.primary.setText(QStringLiteral("echo safe\x1b[201~\necho INJ\n"));
        // A different text on the ordinary clipboard would show up in the result if the paste read
        // the wrong source.
        QGuiApplication::clipboard()->setText(QStringLiteral("not the selection"));
        QVERIFY(rig.show());
        QTest::mouseClick(&rig.window, Qt::MiddleButton, {}, QPoint(150, 100));
        // The inner marker loses its escape byte and stays as the plain text "[201~", while the
        // newlines are kept. The last marker is the one that ends the bracket.
        QCOMPARE(rig.transport.inputs, QList<QByteArray>{QByteArray("\x1b[200~echo safe[201~\necho INJ\n\x1b[201~")});
        QCOMPARE(rig.focused->presses, QList<Qt::MouseButton>{});

        // Without a transport the click pastes nothing; other buttons reach the view.
        rig.hasTransport = false;
        QTest::mouseClick(&rig.window, Qt::MiddleButton, {}, QPoint(150, 100));
        QTest::mouseClick(&rig.window, Qt::LeftButton, {}, QPoint(150, 100));
        QCOMPARE(rig.transport.inputs.size(), 1);
        // The second middle click is missing here too: the capture keeps it from the view even
        // with no transport to paste into.
        QCOMPARE(rig.focused->presses, QList<Qt::MouseButton>{Qt::LeftButton});
    }
};

VORLIX_TEST_MAIN_GUI(TerminalKeyCaptureTest)
#include "TerminalKeyCaptureTest.moc"
