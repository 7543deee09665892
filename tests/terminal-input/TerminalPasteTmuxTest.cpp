// Pastes and keys through a terminal view's input path and its coordinator,
// attached by the reference daemon to a real shell in a private tmux: a paste
// holding the bracketed-paste end marker arrives in the shell as text and
// runs nothing; keys around an input-method commit keep their order; words
// with doubled letters and spaces, typed into a captured view and handled in
// one pass, arrive whole.
#include "RecordingTransport.h"
#include "TerminalTestDaemon.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <LiveTerminal/MacRealTerminalWebViewCoordinator.h>
#include <LiveTerminal/TerminalInputPath.h>
#include <LiveTerminal/TerminalKeyCapture.h>
#include <LiveTerminalCore/TerminalTransportClient.h>

#include <QClipboard>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>

class TerminalPasteTmuxTest : public QObject {
    Q_OBJECT

    TerminalTestDaemon m_daemon;
    QString m_pane;
    std::unique_ptr<MacRealTerminalWebViewCoordinator> m_coordinator;
    std::unique_ptr<TerminalInputPath> m_input;

    QString screen() { return QString::fromUtf8(DaemonFixture::tmux({QStringLiteral("capture-pane"), QStringLiteral("-p"), QStringLiteral("-t"), m_pane})); }

    bool waitForScreen(const QRegularExpression &pattern, int timeoutMs = 15000)
    {
        return TestWait::until([&] { return pattern.match(screen()).hasMatch(); }, timeoutMs);
    }

    void type(const QByteArray &bytes) { m_coordinator->transport()->sendInput(bytes); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_daemon.start(), qPrintable(m_daemon.fixture().log()));
        m_pane = m_daemon.spawnShell();
        QVERIFY(m_pane.startsWith(QLatin1Char('%')));

        TerminalTestDaemon::AttachedInput attached = TerminalTestDaemon::attachInput(m_pane, true);
        m_coordinator = std::move(attached.coordinator);
        m_input = std::move(attached.input);
        QVERIFY(attached.ready);

        // A bash whose line editor takes bracketed pastes (on by default).
        type("exec bash --norc --noprofile -i\r");
        QVERIFY2(waitForScreen(QRegularExpression(QStringLiteral("bash-[0-9.]+[#$]\\s*$"), QRegularExpression::MultilineOption)),
                 qPrintable(screen()));
        type("\x0c");
    }

    void cleanupTestCase()
    {
        m_input.reset();
        if (m_coordinator)
            m_coordinator->teardown();
        m_coordinator.reset();
    }

    void keysAroundACommitKeepTheirOrder()
    {
        type("\x03\x0c");
        TestWait::run(300);
        // "echo " typed, then a composition: a raw key typed during it
        // (Left, then Ctrl+A) follow the commit in the pane.
        TerminalKeyPress press;
        double at = 1000;
        for (const QChar c : QStringLiteral("echo X")) {
            press = {};
            press.key = c.toUpper().unicode();
            press.text = QString(c);
            press.atMs = at += 100;
            m_input->handleKeyDown(press);
        }
        m_input->beginComposition();
        press = {};
        press.key = Qt::Key_Left;
        press.atMs = at += 100;
        m_input->handleKeyDown(press);
        press.key = Qt::Key_A;
        press.modifiers = Qt::ControlModifier;
        press.textIgnoringModifiers = QStringLiteral("a");
        press.atMs = at += 100;
        m_input->handleKeyDown(press);
        m_input->compositionEndObserved();
        m_input->sendCommittedText(QStringLiteral("ok"));
        // The commit at the end, then Left, then the line start: "#" typed now starts the line.
        type("#");
        type("\r");
        QVERIFY2(waitForScreen(QRegularExpression(QStringLiteral("#echo Xok\\s*$"), QRegularExpression::MultilineOption)),
                 qPrintable(screen()));
    }

    // Keys reach the app in bursts (a busy moment, a fast typist): each one is
    // stamped with its own event time, 30 ms apart here, and all are handled
    // in one pass of the event loop.
    void typedDoublesArriveWhole()
    {
        type("\x03\x0c");
        QQuickWindow window;
        window.resize(300, 200);
        auto *view = new QQuickItem(window.contentItem());
        auto *focused = new QQuickItem;
        focused->setParentItem(view);
        TerminalKeyCapture capture;
        capture.setView(view);
        capture.setInput(m_input.get());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        focused->forceActiveFocus();
        QVERIFY(focused->hasActiveFocus());

        const QString words = QStringLiteral("hello  sleepy  cooks");
        quint64 at = 9'000'000;
        for (const QChar c : words) {
            const int key = c == QLatin1Char(' ') ? int(Qt::Key_Space) : int(Qt::Key_A) + (c.unicode() - 'a');
            auto *event = new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            event->setTimestamp(at += 30);
            QCoreApplication::postEvent(&window, event);
        }
        QCoreApplication::sendPostedEvents(&window, QEvent::KeyPress);
        QVERIFY2(waitForScreen(QRegularExpression(QStringLiteral("[#$] hello  sleepy  cooks\\s*$"),
                                                  QRegularExpression::MultilineOption)),
                 qPrintable(screen()));
        type("\x03\x0c");
    }

    // An image pasted into a pane of another machine goes to its image
    // sender (here the daemon's "send-image"); the path it answers is typed.
    void imagePastedForAnotherMachineTypesTheStoredPath()
    {
        RecordingTransport transport;
        TerminalInputPath::Target target;
        target.attached = [] { return true; };
        target.attachGeneration = [] { return qint64(1); };
        target.transport = [&transport]() -> TerminalTransportClient * { return &transport; };
        TerminalInputPath::Options options;
        options.paneId = m_pane;
        options.daemonId = 7;
        options.imageSender = m_daemon.client();
        options.diagnostics = TerminalInputDiagnostics::underHome(QDir::homePath() + QStringLiteral("/.diag2"), false);
        TerminalInputPath remote(target, options);

        QImage image(3000, 1500, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        auto *mime = new QMimeData;
        mime->setImageData(image);
        QGuiApplication::clipboard()->setMimeData(mime);
        QVERIFY(remote.performPaste());
        // Nothing is typed until the sender has answered.
        QVERIFY(transport.inputs.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(transport.inputs.size(), 1, 15000);
        const QString path = QString::fromUtf8(transport.inputs.first());
        QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
        // Sent downscaled: the longer side at most 1280.
        const QImage stored(path);
        QVERIFY2(!stored.isNull() && std::max(stored.width(), stored.height()) <= 1280, qPrintable(path));
    }

    void pasteWithEndMarkerArrivesAsText()
    {
        m_input->setBracketedPasteMode(true);
        QGuiApplication::clipboard()->setText(QStringLiteral("echo safe\x1b[201~\necho INJ$((6*7))\n"));
        QVERIFY(m_input->performPaste());
        // The whole text sits in the line editor; nothing ran.
        QVERIFY2(waitForScreen(QRegularExpression(QStringLiteral("INJ\\$\\(\\(6\\*7\\)\\)"))), qPrintable(screen()));
        TestWait::run(500);
        QVERIFY2(!screen().contains(QStringLiteral("INJ42")), qPrintable(screen()));
        QVERIFY(screen().contains(QStringLiteral("echo safe[201~")));

        // Discard the line; the same bytes unguarded would have run the second command.
        type("\x03");
        type("\x1b[200~echo safe\x1b[201~\necho RAW$((6*7))\n");
        QVERIFY2(waitForScreen(QRegularExpression(QStringLiteral("^RAW42\\s*$"), QRegularExpression::MultilineOption)),
                 qPrintable(screen()));
        type("\x03\x0c");
    }

};

VORLIX_TEST_MAIN_GUI(TerminalPasteTmuxTest)
#include "TerminalPasteTmuxTest.moc"
