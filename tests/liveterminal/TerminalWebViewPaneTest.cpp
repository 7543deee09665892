// A real tmux pane in the terminal view: the reference daemon's
// "terminal-attach" stream fed to the page, and keys typed into the view
// reaching the pane.
#include "TerminalViewWindow.h"
#include "WebEngineTestMain.h"

#include "support/AsyncWait.h"
#include "support/DaemonFixture.h"
#include "support/QmlRenderer.h"

#include <ControlPlaneCore/ControlPlaneClient.h>
#include <ControlPlaneCore/TerminalAttachSession.h>

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>

namespace {

// Hands one daemon frame to the view. Only what this test needs; the attach
// coordinator does this for the app.
void deliverDaemonFrame(TerminalFrameDelivery &delivery, const QByteArray &frame, qint64 generation)
{
    // An empty frame has no type byte to read.
    if (frame.isEmpty())
        return;
    const QByteArray payload = frame.mid(1);
    // The first byte is the frame's type and the rest its payload; types not listed here are
    // dropped.
    switch (quint8(frame.at(0))) {
    case 3:
        delivery.output(payload, generation, std::nullopt);
        break;
    case 4: {
        const QJsonObject ready = QJsonDocument::fromJson(payload).object();
        // A mode other than "owned", or none at all, counts as a takeover.
        const QString mode = ready.value(QLatin1String("mode")).toString() == QLatin1String("owned")
            ? QStringLiteral("owned")
            : QStringLiteral("takeover");
        delivery.ready(ready.value(QLatin1String("cols")).toInt(), ready.value(QLatin1String("rows")).toInt(), mode,
                       generation, {}, false);
        break;
    }
    case 9:
        // Two 16-bit numbers, high byte first: 0, 100, 0, 30 gives 100 and 30. The quint8 casts
        // matter where char is signed, as a byte of 200 would otherwise count as -56. A shorter
        // payload is ignored.
        if (payload.size() >= 4)
            delivery.geometry(quint8(payload[0]) * 256 + quint8(payload[1]), quint8(payload[2]) * 256 + quint8(payload[3]));
        break;
    case 10:
        delivery.history(payload, generation);
        break;
    case 11:
        delivery.historyEnd(generation);
        break;
    default:
        break;
    }
}

// The arguments are taken by value because the coroutine outlives the call: its copy of the shared
// pointer keeps the session alive, while the QPointer only observes the delivery.
QCoro::Task<> pumpFrames(std::shared_ptr<TerminalAttachSession> session, QPointer<TerminalFrameDelivery> delivery,
                         CancellationToken stop)
{
    try {
        while (auto frame = co_await session->events().next(stop)) {
            // The view may have gone while the coroutine was suspended, so this is checked after
            // each wait and before the frame is used.
            if (!delivery)
                co_return;
            // The test attaches once, so one fixed generation serves for all its frames.
            deliverDaemonFrame(*delivery, *frame, 1);
        }
    } catch (const std::exception &) {
        // Stopped, or the stream broke; the test's own checks report what is missing.
    }
}

} // namespace

// One daemon serves the whole class: it starts before the first test and is stopped after the
// last.
class TerminalWebViewPaneTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DaemonFixture> m_daemon;

private slots:
    void initTestCase()
    {
        // Checked first, so a missing binary is reported by its cause and not as a daemon that
        // failed to start.
        QVERIFY2(QFileInfo::exists(DaemonFixture::binary()), "VORLIX_DAEMON_BIN must name the built vorlix");
        m_daemon = std::make_unique<DaemonFixture>();
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->log()));
    }

    void cleanupTestCase() { m_daemon.reset(); }

    void showsThePaneAndTakesItsKeys()
    {
        ControlPlaneClient client(ControlPlaneClient::defaultSocketPath(), ControlPlaneClient::environmentToken(),
                                  ControlPlaneClient::kStandardRequestTimeout);
        const QString paneId = AsyncWait::wait(client.spawnShell());
        QVERIFY(paneId.startsWith(QLatin1Char('%')));

        TerminalViewWindow view(paneId, QSize(900, 560));
        QVERIFY2(view.waitForPage(), qPrintable(view.error()));
        auto session = client.terminalAttach(paneId, 100, 30, QStringLiteral("takeover"), true, 200, true, std::nullopt,
                                             [] {});
        // Outgoing frames carry a type byte too: 1 marks input, so "a" is sent as the bytes 1, 97.
        // The lambda holds its own reference to the session.
        connect(view.host().bridge(), &TerminalPageBridge::input, this,
                [session](const QByteArray &bytes) { session->input(QByteArray(1, char(1)) + bytes); });
        CancellationToken stop;
        // The task starts running here and continues whenever the waits below run the event loop.
        // It is kept so that its end can be checked.
        QCoro::Task<> pump = pumpFrames(session, &view.delivery(), stop);

        // The shell's prompt shows.
        const QRegularExpression prompt(QStringLiteral("[$#]\\s*$"), QRegularExpression::MultilineOption);
        // The multiline option lets the prompt end any line of the screen, since empty rows may
        // follow it. Both the `$` of a user and the `#` of root match.
        QTRY_VERIFY_WITH_TIMEOUT(prompt.match(view.screenText()).hasMatch(), 20000);

        // Keys typed into the view reach the pane, and its answer comes back.
        QTest::mouseClick(&view.window(), Qt::LeftButton, {}, QPoint(450, 400));
        // The shell computes the 42, so the echoed command line, which still reads `$((6*7))`,
        // cannot satisfy the check below; only the command's output can.
        for (const char c : QByteArray("echo typed-$((6*7))"))
            QTest::keyClick(&view.window(), c);
        QTest::keyClick(&view.window(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(view.screenText().contains(QRegularExpression(QStringLiteral("^typed-42\\s*$"),
                                                                               QRegularExpression::MultilineOption)),
                                 20000);

        const QImage image = view.grab();
        QmlRenderer::saveToTestOutput(image, QStringLiteral("terminal-view-pane.png"));
        QVERIFY(!image.isNull());

        // Cancelling releases a pump that waits for the next frame. Its end is awaited while the
        // view and the session still exist, so no coroutine is left running past the test.
        stop.cancel();
        session->detach();
        QTRY_VERIFY(pump.isReady());
    }
};

VORLIX_TEST_MAIN_WEBENGINE(TerminalWebViewPaneTest)
#include "TerminalWebViewPaneTest.moc"
