// The pane content sources: the daemon client's capture with its time limits,
// the router that asks for the remote source at every capture, and the
// agent-history source with its fallbacks and the cancel frame of its stream.

#include "support/AsyncWait.h"
#include "support/ScriptedControlPeer.h"
#include "support/ScriptedPaneSource.h"
#include "support/TestMain.h"

#include <TerminalViewerCore/ClaudeHistoryPaneContentSource.h>
#include <TerminalViewerCore/ControlPlanePaneContentSource.h>
#include <TerminalViewerCore/RelayPaneRemoteError.h>
#include <TerminalViewerCore/RoutedPaneContentSource.h>

#include <ControlPlaneCore/ControlPlaneClient.h>
#include <ControlPlaneCore/ControlPlaneError.h>
#include <DesktopIsolationCore/UserDefaults.h>

#include <QJsonObject>
#include <QTest>

namespace {

// Runs the task to its end and turns either outcome into text, so a row can expect a screen or an
// error in the same column. The general handler has to stay last, since a handler for a base class
// placed first would catch the specific errors too.
QString captureOutcome(QCoro::Task<QString> task)
{
    try {
        return AsyncWait::wait(std::move(task));
    } catch (const ControlPlaneError &e) {
        // This error is read through description(), the others through what().
        return QStringLiteral("error: ") + e.description();
    } catch (const RelayPaneRemoteError &e) {
        return QStringLiteral("error: ") + QString::fromUtf8(e.what());
    } catch (const std::exception &e) {
        return QStringLiteral("error: ") + QString::fromUtf8(e.what());
    }
}

// Builds one reply line: the members are bare JSON without braces, and the id is copied from the
// request so that the reply belongs to it. The closing line feed ends the frame.
QByteArray historyLine(const QByteArray &request, const QByteArray &members)
{
    return "{\"id\":\"" + ScriptedControlPeer::requestId(request).toUtf8() + "\"," + members + "}\n";
}

// The history entries give a and b. The live frames carry x, y and z with the sequences 5, 3 and
// 5, so they are out of order and hold a tie: sorting by sequence while keeping equal ones in
// place gives y, x, z.
const QByteArray kBatch =
    R"("batch":{"mode":"m","width":80,"history":{"width":80,"fallback":false,"segments":[{"segmentId":"s","sessionId":"x","boundary":"b","entries":[)"
    R"({"eventId":"e1","cursor":{"sessionId":"x","offset":0},"kind":"k","lines":["a"]},)"
    R"({"eventId":"e2","cursor":{"sessionId":"x","offset":1},"kind":"k","lines":["b"]}]}]},"liveFrames":[)"
    R"({"eventId":"f1","cursor":{"sessionId":"x","offset":2},"kind":"k","text":"","sequence":5,"lines":["x"]},)"
    R"({"eventId":"f2","cursor":{"sessionId":"x","offset":3},"kind":"k","text":"","sequence":3,"lines":["y"]},)"
    R"({"eventId":"f3","cursor":{"sessionId":"x","offset":4},"kind":"k","text":"","sequence":5,"lines":["z"]}]})";
// A well-formed batch with a segment but no entries and no live frames, so its text is empty
// without being an error.
const QByteArray kEmptyBatch =
    R"("batch":{"mode":"m","width":80,"history":{"width":80,"fallback":false,"segments":[{"segmentId":"s","sessionId":"x","boundary":"b","entries":[]}]},"liveFrames":[]})";

} // namespace

// QTest calls init() and cleanup() around each test function and each data row, so a peer, its
// recorded lines and its session count never carry over from one row to the next.
class ContentSourcesTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ScriptedControlPeer> m_peer;
    std::shared_ptr<ControlPlaneClient> m_client;

    QString socket() const { return TempHome::current()->path(QStringLiteral("c.sock")); }

private slots:
    void init()
    {
        // The peer has to listen before a source uses the client, as both share the one socket
        // path.
        m_peer = std::make_unique<ScriptedControlPeer>();
        QVERIFY(m_peer->listen(socket()));
        m_client = std::make_shared<ControlPlaneClient>(socket(), std::nullopt, 10.0);
    }

    void cleanup()
    {
        // The client goes before the peer, so it is not left holding a connection to a server that
        // is already gone.
        m_client.reset();
        m_peer.reset();
    }

    // The daemon answers after 600 ms: a 0.2 s limit times out, no limit
    // means the client's own 10 s.
    void daemonCaptureTimeLimits()
    {
        // Other commands get no answer. The delay of 600 ms lies between the two limits tried
        // below, 0.2 s and 10 s.
        m_peer->setResponder([](ScriptedControlPeer::Session &session, const QByteArray &line) {
            if (ScriptedControlPeer::command(line) == QLatin1String("capture"))
                session.writeLater(600, ScriptedControlPeer::okData(line, QJsonObject{{"paneId", "%1"}, {"content", "screen"}}) + '\n');
        });
        ControlPlanePaneContentSource source(m_client);
        QCOMPARE(captureOutcome(source.captureContent(QStringLiteral("%1"), 0.2)), QStringLiteral("error: request timed out: capture"));
        QCOMPARE(captureOutcome(source.captureContent(QStringLiteral("%1"), std::nullopt)), QStringLiteral("screen"));
        // The overload without a limit must behave like an empty limit.
        QCOMPARE(captureOutcome(source.captureContent(QStringLiteral("%1"))), QStringLiteral("screen"));
        // The arguments hold just the pane id: the time limit is kept on this side and is not sent
        // to the daemon.
        QCOMPARE(ScriptedControlPeer::parse(m_peer->allLines().last()).value("args").toObject(), (QJsonObject{{"paneId", "%1"}}));
    }

    void routerAsksForTheRemoteAtEveryCapture()
    {
        auto local = std::make_shared<ScriptedPaneSource>();
        local->script({ScriptedPaneSource::text(QStringLiteral("local"))});
        auto remote = std::make_shared<ScriptedPaneSource>();
        remote->script({ScriptedPaneSource::text(QStringLiteral("remote"))});
        std::shared_ptr<PaneContentSource> current = remote;
        // The lambda captures by reference, so changing current later changes the route of the
        // next capture without a new router.
        RoutedPaneContentSource routed(local, [&] { return current; });

        // The pane id and the limit of 2.0 are handed to the remote source. The local one is not
        // used while a remote is given.
        QCOMPARE(captureOutcome(routed.captureContent(QStringLiteral("d7/%1"), 2.0)), QStringLiteral("remote"));
        QCOMPARE(remote->calls().last().timeout, std::optional<double>(2.0));
        // An empty pointer means there is no remote, and the router falls back to the local
        // source.
        current.reset();
        QCOMPARE(captureOutcome(routed.captureContent(QStringLiteral("%1"))), QStringLiteral("local"));
        // A capture without a limit is passed on through the overload without one, not as a limit
        // with no value.
        QVERIFY(!local->calls().last().withTimeoutParameter);

        // An error of the chosen source reaches the caller unchanged.
        class Refusing final : public PaneContentSource {
        public:
            QCoro::Task<QString> captureContent(QString) override
            {
                throw RelayPaneRemoteError::notAuthenticated();
                // Never reached, but its presence makes this function a coroutine, so the error is
                // stored in the task and thrown where the task is awaited. Without it the throw
                // would happen at the call.
                co_return QString();
            }
        };
        current = std::make_shared<Refusing>();
        QCOMPARE(captureOutcome(routed.captureContent(QStringLiteral("%1"), 1.0)), QStringLiteral("error: notAuthenticated"));
    }

    void history_data()
    {
        QTest::addColumn<QList<QByteArray>>("events");  // members of the event lines; "END": done; "ERROR": error reply
        QTest::addColumn<QList<bool>>("fallbackSucceeds");  // per fallback call, the last repeats
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("fallbackCalls");
        // The progress event is passed over and the stream read on. The expected text is the
        // history first, then the live frames in sequence order.
        QTest::newRow("other type, then replace")
            << QList<QByteArray>{R"("ok":true,"type":"progress","paneId":"%1")", R"("ok":true,"type":"replace","paneId":"%1",)" + kBatch}
            << QList<bool>{true} << "a\nb\ny\nx\nz" << 0;
        // An empty text from a valid batch counts as the answer, so the fallback is not asked.
        QTest::newRow("empty batch") << QList<QByteArray>{R"("ok":true,"type":"replace","paneId":"%1",)" + kEmptyBatch}
                                     << QList<bool>{true} << "" << 0;
        // A replace event without its batch is not an answer either; the stream is read on until
        // its end, and then the fallback is asked.
        QTest::newRow("replace without batch, then the end")
            << QList<QByteArray>{R"("ok":true,"type":"replace","paneId":"%1")", "END"} << QList<bool>{true} << "screen" << 1;
        QTest::newRow("disabled") << QList<QByteArray>{R"("ok":true,"type":"disabled","paneId":"%1","reason":"off")"}
                                  << QList<bool>{true} << "screen" << 1;
        // After "disabled", a failing fallback is asked a second time, and a success then counts.
        QTest::newRow("disabled, fallback fails once")
            << QList<QByteArray>{R"("ok":true,"type":"disabled","paneId":"%1")"} << QList<bool>{false, true} << "screen" << 2;
        // Two failures are the limit: the second error reaches the caller, as its number shows.
        QTest::newRow("disabled, fallback fails twice")
            << QList<QByteArray>{R"("ok":true,"type":"disabled","paneId":"%1")"} << QList<bool>{false, false}
            << "error: fallback 2 failed" << 2;
        QTest::newRow("ends at once") << QList<QByteArray>{"END"} << QList<bool>{true} << "screen" << 1;
        QTest::newRow("error reply") << QList<QByteArray>{"ERROR"} << QList<bool>{true} << "screen" << 1;
        // After an error reply the fallback is asked just once, unlike after "disabled", and its
        // first error goes straight to the caller.
        QTest::newRow("error reply, fallback fails") << QList<QByteArray>{"ERROR"} << QList<bool>{false} << "error: fallback 1 failed" << 1;
        // The type is a number where a string is needed. An event that cannot be decoded leads to
        // the fallback, not to an error for the caller.
        QTest::newRow("undecodable event") << QList<QByteArray>{R"("ok":true,"type":5)"} << QList<bool>{true} << "screen" << 1;
    }

    void history()
    {
        QFETCH(QList<QByteArray>, events);
        QFETCH(QList<bool>, fallbackSucceeds);
        QFETCH(QString, expected);
        QFETCH(int, fallbackCalls);
        m_peer->setResponder([&](ScriptedControlPeer::Session &session, const QByteArray &request) {
            if (ScriptedControlPeer::command(request) != QLatin1String("claude-history"))
                return;
            QByteArray out;
            // All lines are gathered and go out in one write, so the client may find several
            // events in a single read and must split them itself.
            for (const QByteArray &e : events)
                out += e == "END" ? historyLine(request, R"("done":true)")
                       : e == "ERROR" ? historyLine(request, R"("ok":false,"error":"no history")")
                                      : historyLine(request, e);
            session.write(out);
        });
        auto fallback = std::make_shared<ScriptedPaneSource>();
        QList<ScriptedPaneSource::Outcome> outcomes;
        // The failures are numbered from 1, so the error text tells which call it came from.
        for (int i = 0; i < fallbackSucceeds.size(); ++i)
            outcomes << (fallbackSucceeds.at(i) ? ScriptedPaneSource::text(QStringLiteral("screen"))
                                                : ScriptedPaneSource::failure(QStringLiteral("fallback %1 failed").arg(i + 1)));
        fallback->script(outcomes);
        ClaudeHistoryPaneContentSource source(m_client, fallback, [] { return 80; }, [] { return true; });
        QCOMPARE(captureOutcome(source.captureContent(QStringLiteral("%1"), 2.0)), expected);
        QCOMPARE(int(fallback->calls().size()), fallbackCalls);
        // The capture was given 2.0 s, yet the fallback is called through the overload without a
        // limit.
        for (const auto &call : fallback->calls())
            QVERIFY(!call.withTimeoutParameter);
    }

    void historySwitchedOffOpensNoStream()
    {
        auto fallback = std::make_shared<ScriptedPaneSource>();
        fallback->script({ScriptedPaneSource::text(QStringLiteral("screen"))});
        ClaudeHistoryPaneContentSource source(m_client, fallback, [] { return 80; }, [] { return false; });
        QCOMPARE(captureOutcome(source.captureContent(QStringLiteral("%1"))), QStringLiteral("screen"));
        // Gives a connection that was started in the background time to show up; checking the
        // count at once could miss it.
        QTest::qWait(50);
        QCOMPARE(m_peer->sessionCount(), 0);
    }

    // The stream stays open after its first batch: dropping it sends the
    // cancel frame with the request's id. A width below 1 is sent as 1.
    void historyStreamIsCancelledWhenDropped()
    {
        m_peer->setResponder([](ScriptedControlPeer::Session &session, const QByteArray &request) {
            // No closing line follows the batch, so the daemon's side stays open and the client
            // has to end the stream itself.
            if (ScriptedControlPeer::command(request) == QLatin1String("claude-history"))
                session.write(historyLine(request, R"("ok":true,"type":"replace","paneId":"%1",)" + kEmptyBatch));
        });
        // Nothing is scripted here because the batch already answers the capture.
        auto fallback = std::make_shared<ScriptedPaneSource>();
        ClaudeHistoryPaneContentSource source(m_client, fallback, [] { return 0; }, [] { return true; });
        QCOMPARE(captureOutcome(source.captureContent(QStringLiteral("%1"))), QString());
        QVERIFY(m_peer->waitForSessions(1));
        // Two lines are expected, the request and then the cancel frame. The wait is needed
        // because the frame may arrive after the capture has returned.
        QVERIFY(m_peer->session(0)->waitForLines(2));
        const QJsonObject request = ScriptedControlPeer::parse(m_peer->session(0)->lines().at(0));
        // The width source gives 0, but 1 is what goes out.
        QCOMPARE(request.value("args").toObject(), (QJsonObject{{"paneId", "%1"}, {"width", 1}}));
        const QJsonObject cancel = ScriptedControlPeer::parse(m_peer->session(0)->lines().at(1));
        // The whole object is compared, so an extra member in the cancel frame would fail the
        // test. The id must be the request's own, as it names the stream to end.
        QCOMPARE(cancel, (QJsonObject{{"id", request.value("id")}, {"zav", "cancel"}}));
        QVERIFY(m_peer->session(0)->waitForClose());
    }

    // A daemon that takes the request and then stays silent: the wait ends
    // after the client's request time-out and the fallback answers.
    void silentHistoryStreamFallsBack()
    {
        // A client of its own with 0.3 s, since the shared one would make the test wait for 10 s.
        // No responder is set, which is what keeps the peer silent.
        auto client = std::make_shared<ControlPlaneClient>(socket(), std::nullopt, 0.3);
        auto fallback = std::make_shared<ScriptedPaneSource>();
        fallback->script({ScriptedPaneSource::text(QStringLiteral("screen"))});
        ClaudeHistoryPaneContentSource source(client, fallback, [] { return 80; }, [] { return true; });
        QCOMPARE(captureOutcome(source.captureContent(QStringLiteral("%1"))), QStringLiteral("screen"));
        // Giving up on a silent stream also sends the cancel frame, so the daemon is not left
        // serving a request nobody reads.
        QVERIFY(m_peer->session(0)->waitForLines(2));
        QCOMPARE(ScriptedControlPeer::command(m_peer->session(0)->lines().at(1)), QStringLiteral("cancel"));
    }

    // Only a stored boolean false switches the history off. A missing value, other text and even
    // the number 0 leave it on, so a plain conversion to bool would not do.
    void pilotSwitch_data()
    {
        QTest::addColumn<QVariant>("stored");  // invalid: nothing stored
        QTest::addColumn<bool>("enabled");
        QTest::newRow("missing") << QVariant() << true;
        QTest::newRow("false") << QVariant(false) << false;
        QTest::newRow("true") << QVariant(true) << true;
        QTest::newRow("other text") << QVariant(QStringLiteral("off")) << true;
        QTest::newRow("number") << QVariant(0) << true;
    }

    void pilotSwitch()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, enabled);
        // The row's name is part of the file name, so a value stored by one row is not seen by the
        // next.
        const QString path = TempHome::current()->path(QStringLiteral("prefs-%1.ini").arg(QTest::currentDataTag()));
        {
            // The inner block ends this object's life before the file is opened again, so the
            // second check does not rest on values it still holds in memory.
            UserDefaults defaults(path);
            if (stored.isValid())
                QVERIFY(defaults.setValue(ClaudeHistoryPaneContentSource::pilotDefaultsKey, stored));
            QCOMPARE(ClaudeHistoryPaneContentSource::pilotEnabled(defaults), enabled);
        }
        // Read back from the file, as the next run sees it.
        UserDefaults reread(path);
        // The kind of value has to survive the file: false must still switch off, and 0 must still
        // not.
        QCOMPARE(ClaudeHistoryPaneContentSource::pilotEnabled(reread), enabled);
    }
};

VORLIX_TEST_MAIN_CORE(ContentSourcesTest)
#include "ContentSourcesTest.moc"
