// Stream requests, the pane watch, the reconnecting watch and the agent-history stream.

#include "ControlPlaneTestSupport.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <ControlPlaneCore/ControlPlaneClient.h>
#include <ControlPlaneCore/UnaryExchange.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace ControlPlaneTest;

namespace {

// Builds a reply line under the id of the request, without which the client would not take it as
// its own. The members come without braces: for the id 7 and "ok":true the line is
// {"id":"7","ok":true} and a newline.
QByteArray line(const QByteArray &request, const QByteArray &members)
{
    return "{\"id\":\"" + ScriptedControlPeer::requestId(request).toUtf8() + "\"," + members + "}\n";
}

const QByteArray kPane = R"({"paneId":"%1","label":"a","registeredAt":1,"sessionName":"s","windowIndex":0,"windowId":"@1","windowName":"w","paneIndex":0,"paneTitle":"t","cwdBasename":"c","zav":"claude","topicPreview":"","paneWidth":80})";

// Reads a stream to its end: the events (as text) and the end ("end" or the failure).
template <typename T>
QCoro::Task<QStringList> drain(EventStream<T> stream, std::function<QString(const T &)> show)
{
    // The stream is a by-value parameter, so it lives in the coroutine until the reading is over.
    // Events read before a failure stay in the list, with the failure as its last entry.
    QStringList out;
    try {
        while (auto event = co_await stream.next())
            out << show(*event);
        out << QStringLiteral("end");
    } catch (...) {
        out << describe(std::current_exception());
    }
    co_return out;
}

QString showWatch(const WatchEvent &e)
{
    // Whatever is not a snapshot is shown by its type, so the tests can also check events that the
    // client does not interpret.
    if (e.kind() == WatchEvent::Kind::Snapshot) {
        QStringList ids;
        for (const auto &p : e.panes())
            ids << p.paneId;
        return QStringLiteral("snapshot[%1]").arg(ids.join(','));
    }
    return QStringLiteral("unknown(%1)").arg(e.type());
}

QString showJson(const nlohmann::json &j) { return QString::fromStdString(j.dump()); }

}  // namespace

// Each test runs a real client against a scripted peer on a socket in the temporary home. Both
// live on the test's thread, so a test that waits must keep the event loop running or the peer
// cannot answer.
class StreamTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row, so session(0) is the first
    // connection of the current row.
    void init()
    {
        m_peer = std::make_unique<ScriptedControlPeer>();
        QVERIFY(m_peer->listen(socketPath()));
    }
    void cleanup() { m_peer.reset(); }

    void streamFrames_data()
    {
        QTest::addColumn<QList<QByteArray>>("frames");  // members besides "id"; "OTHER:" prefix: another id; "CLOSE": peer closes
        QTest::addColumn<bool>("inPieces");  // the lines written in pieces of 100,000 bytes, 5 ms apart
        QTest::addColumn<QStringList>("expected");
        // The line without "ok" and the one with another id are passed over, so 9 does not appear.
        // "done" takes precedence over the "ok":false beside it: the stream ends and does not
        // fail.
        QTest::newRow("events then done")
            << QList<QByteArray>{R"("ok":true,"n":1)", R"("n":"no ok")", "OTHER:\"ok\":true,\"n\":9", R"("ok":true,"n":2)", R"("done":true,"ok":false,"error":"x")"}
            << false << QStringList{"1", "2", "end"};
        QTest::newRow("error frame") << QList<QByteArray>{R"("ok":true,"n":1)", R"("ok":false,"error":"gone")"}
                                     << false << QStringList{"1", "ControlPlaneError: gone"};
        QTest::newRow("error frame without text") << QList<QByteArray>{R"("ok":false)"}
                                                  << false << QStringList{"ControlPlaneError: stream error"};
        // A peer that closes without a "done" line ends the stream normally.
        QTest::newRow("close after two events") << QList<QByteArray>{R"("ok":true,"n":1)", R"("ok":true,"n":2)", "CLOSE"}
                                                << false << QStringList{"1", "2", "end"};
        // A decoder's refusal ends the stream, so the valid 3 after it is not delivered.
        QTest::newRow("undecodable event") << QList<QByteArray>{R"("ok":true,"n":"text")", R"("ok":true,"n":3)"}
                                           << false << QStringList{"ControlPlaneError: protocol error: n is not a number"};

        // Lines long enough to be parsed (and, arriving in pieces, read) away
        // from the calling thread (%LONG% is text of that length): the
        // events keep their order.
        const QList<QByteArray> longBetween{R"("ok":true,"n":1)", R"("ok":true,"n":2,"pad":"%LONG%")", R"("ok":true,"n":3)",
                                            R"("ok":true,"n":4,"pad":"%LONG%")", R"("ok":true,"n":5,"pad":"%LONG%")",
                                            R"("ok":true,"n":6)", R"("done":true)"};
        // Events 3 and 6 are short and follow long ones, so they would overtake if they were
        // handed on as soon as they were parsed. Events 4 and 5 are two long ones in a row.
        QTest::newRow("long events between short ones") << longBetween << false
                                                        << QStringList{"1", "2", "3", "4", "5", "6", "end"};
        QTest::newRow("long events between short ones, in pieces")
            << longBetween << true << QStringList{"1", "2", "3", "4", "5", "6", "end"};
        // The foreign line is long too, so dropping it must work for lines parsed away from the
        // calling thread, without holding up or losing the 1 after it.
        const QList<QByteArray> longOther{"OTHER:\"ok\":true,\"n\":9,\"pad\":\"%LONG%\"", R"("ok":true,"n":1)",
                                          R"("done":true)"};
        QTest::newRow("long line of another id") << longOther << false << QStringList{"1", "end"};
        QTest::newRow("long line of another id, in pieces") << longOther << true << QStringList{"1", "end"};
        // The close may be noticed while the long event is still being parsed; the event must come
        // out before the end.
        const QList<QByteArray> longClose{R"("ok":true,"n":1,"pad":"%LONG%")", "CLOSE"};
        QTest::newRow("long event, then the peer closes") << longClose << false << QStringList{"1", "end"};
        QTest::newRow("long event, then the peer closes, in pieces") << longClose << true << QStringList{"1", "end"};
        QTest::newRow("long error frame, in pieces")
            << QList<QByteArray>{R"("ok":true,"n":1)", R"("ok":false,"error":"gone","detail":"%LONG%")", R"("ok":true,"n":2)"}
            << true << QStringList{"1", "ControlPlaneError: gone"};
        // The decoder's error has to reach the consumer from a line parsed elsewhere just as from
        // a short one, and the 3 stays undelivered.
        QTest::newRow("long undecodable event, in pieces")
            << QList<QByteArray>{R"("ok":true,"n":"%LONG%")", R"("ok":true,"n":3)"} << true
            << QStringList{"ControlPlaneError: protocol error: n is not a number"};
    }

    void streamFrames()
    {
        QFETCH(QList<QByteArray>, frames);
        QFETCH(bool, inPieces);
        QFETCH(QStringList, expected);
        // Twice the threshold, so each line with this text counts as long.
        const QByteArray longText(UnaryExchange::parsedAwayBytes * 2, 'x');
        m_peer->setResponder([&](ScriptedControlPeer::Session &session, const QByteArray &request) {
            // The responder also sees cancel lines; without this check it would answer one with
            // the whole script again.
            if (ScriptedControlPeer::command(request) == QLatin1String("cancel"))
                return;
            QByteArray out;
            for (const QByteArray &f : frames) {
                if (f == "CLOSE")
                    break;
                // mid(6) cuts off the six characters of "OTHER:", and the rest goes under an id
                // that the client did not use.
                out += f.startsWith("OTHER:") ? "{\"id\":\"X\"," + f.mid(6) + "}\n" : line(request, f);
            }
            // Filled in after the lines are joined, so the data table can stay short.
            out.replace("%LONG%", longText);
            if (!inPieces) {
                session.write(out);
                if (frames.contains("CLOSE"))
                    session.close();
                return;
            }
            QList<QByteArray> pieces;
            // The cuts ignore line ends, so a piece may stop within a line and the last one may be
            // shorter: 250,000 bytes give pieces of 100,000, 100,000 and 50,000.
            for (qsizetype at = 0; at < out.size(); at += 100000)
                pieces << out.mid(at, 100000);
            session.writeChunks(pieces, 5);
            // The pieces go out over about 5 ms each, and 50 ms more keep the close behind the
            // last one: with 3 pieces it comes after 65 ms.
            if (frames.contains("CLOSE"))
                session.closeLater(5 * int(pieces.size()) + 50);
        });
        ControlPlaneClient client(socketPath(), std::nullopt, 10.0);
        auto stream = client.rawStream<nlohmann::json>(
            QStringLiteral("numbers"), {}, [](const nlohmann::json &l, QString *error) -> std::optional<nlohmann::json> {
                // The decoder gets the whole line. Indexing a const json value requires the key to
                // exist, so each row's line with "ok":true must carry an "n".
                if (!l["n"].is_number()) {
                    *error = QStringLiteral("n is not a number");
                    return std::nullopt;
                }
                return l["n"];
            });
        QCOMPARE(AsyncWait::wait(drain<nlohmann::json>(std::move(stream), showJson)), expected);
        // A stream that ended by itself sends no cancel line and its connection is closed.
        QVERIFY(m_peer->session(0)->waitForClose());
        // Counted after the close, when no late cancel line can arrive any more; the one line is
        // the request.
        QCOMPARE(m_peer->session(0)->lines().size(), 1);
    }

    // A long event is parsed on the reply parsers: with both of them held,
    // the events before it arrive, it and the ones after it wait (the
    // calling thread runs its events meanwhile), and once the parsers are
    // free all arrive in order.
    void longEventIsParsedOffTheCallingThread()
    {
        // Taken before the watch is opened, so the long line finds no free parser when it arrives.
        ControlPlaneTest::HeldReplyParsers parsers;
        // The padding alone reaches the threshold, and the members around it take the line past
        // it.
        const QByteArray longText(UnaryExchange::parsedAwayBytes, 'x');
        bool written = false;
        m_peer->setResponder([&](ScriptedControlPeer::Session &session, const QByteArray &request) {
            if (ScriptedControlPeer::command(request) != QLatin1String("watch"))
                return;
            session.write(line(request, R"("ok":true,"event":{"type":"first"})")
                          + line(request, "\"ok\":true,\"event\":{\"type\":\"long\",\"pad\":\"" + longText + "\"}")
                          + line(request, R"("ok":true,"event":{"type":"after"})"));
            written = true;
        });
        ControlPlaneClient client(socketPath(), std::nullopt, 10.0);
        EventStream<WatchEvent> watch = client.watch();
        // This event arrives while the parsers are held, so short lines do not depend on them.
        QCOMPARE(showWatch(*AsyncWait::wait(watch.next())), QStringLiteral("unknown(first)"));
        // Without this wait, the silence checked below could simply mean that the peer had not
        // written the long line yet.
        QVERIFY(TestWait::until([&] { return written; }, 5000));
        // arrived is set on an event, an end and a failure alike; the event tells them apart,
        // being empty for the last two.
        struct Early {
            std::optional<WatchEvent> event;
            bool arrived = false;
        };
        // Shared with the coroutine, which may still be suspended when a failed check returns from
        // the test.
        auto early = std::make_shared<Early>();
        // The lambda captures nothing and takes its data as parameters. Parameters are kept in the
        // coroutine, whereas captures would vanish with the temporary lambda at the end of this
        // statement, while the wait goes on.
        [](EventStream<WatchEvent> &stream, std::shared_ptr<Early> out) -> QCoro::Task<> {
            try {
                out->event = co_await stream.next();
            } catch (...) { }
            out->arrived = true;
        }(watch, early);
        // Keeps the event loop running for 300 ms, so an event that was ready would have been
        // delivered by now.
        TestWait::run(300);
        QVERIFY2(!early->arrived, "an event after the long one arrived while the long one could not be parsed");

        parsers.release();
        QVERIFY(TestWait::until([&] { return early->arrived; }, 10000));
        // Shows that the wait ended with an event and not with an end or a failure.
        QVERIFY(early->event);
        QCOMPARE(showWatch(*early->event), QStringLiteral("unknown(long)"));
        QCOMPARE(showWatch(*AsyncWait::wait(watch.next())), QStringLiteral("unknown(after)"));
    }

    void consumerStopSendsCancelThenCloses()
    {
        m_peer->setResponder([](ScriptedControlPeer::Session &session, const QByteArray &request) {
            // One event per watch: after it has been read, a further next() has nothing to return
            // and waits.
            if (ScriptedControlPeer::command(request) == QLatin1String("watch"))
                session.write(line(request, R"("ok":true,"event":{"type":"tick"})"));
        });
        ControlPlaneClient client(socketPath(), std::nullopt, 10.0);
        {
            EventStream<WatchEvent> watch = client.watch();
            const auto first = AsyncWait::wait(watch.next());
            QCOMPARE(showWatch(*first), QStringLiteral("unknown(tick)"));
        }  // dropped by its consumer
        ScriptedControlPeer::Session *session = m_peer->session(0);
        QVERIFY(session->waitForClose());
        // The request and the cancel line, and nothing else.
        QCOMPARE(session->lines().size(), 2);
        const QString id = ScriptedControlPeer::requestId(session->lines().at(0));
        // Compared byte for byte: the cancel line carries the id of the watch it stops.
        QCOMPARE(session->lines().at(1), QByteArray("{\"id\":\"" + id.toUtf8() + "\",\"zav\":\"cancel\"}"));
        // The client keeps the connection open for a while after its cancel line; this measures
        // the time from that line's arrival to the close.
        const qint64 gap = session->closedAtMs() - session->lineTimeMs(1);
        QVERIFY2(gap >= 150, QByteArray::number(gap));

        // A cancellation token stops the consumer's wait too.
        CancellationToken cancel;
        EventStream<WatchEvent> second = client.watch();
        // Takes the single tick, so the next call has to wait until the token ends it.
        AsyncWait::wait(second.next());
        // The timer holds a copy of the token; cancelling the copy must reach the wait that was
        // given the original.
        QTimer::singleShot(20, [cancel] { cancel.cancel(); });
        QCOMPARE(failureOf(second.next(cancel)), QStringLiteral("cancelled"));
        // The stream is still in scope here, so this cancel line is due to the token and not to
        // the stream being dropped.
        QVERIFY(m_peer->session(1)->waitForLines(2));
        QCOMPARE(ScriptedControlPeer::command(m_peer->session(1)->lines().at(1)), QStringLiteral("cancel"));
    }

    void watchEvents_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty snapshot") << QByteArray(R"("ok":true,"event":{"type":"snapshot","panes":[]})") << "snapshot[]";
        // Another id than the template's, so the expected text proves that the pane was read from
        // the frame.
        QTest::newRow("snapshot") << QByteArray(R"("ok":true,"event":{"type":"snapshot","panes":[)" + QByteArray(kPane).replace("%1", "%7") + "]}")
                                  << "snapshot[%7]";
        // A snapshot whose panes are null is not an error: it is passed on as an event of unknown
        // kind under its own type.
        QTest::newRow("snapshot without panes") << QByteArray(R"("ok":true,"event":{"type":"snapshot","panes":null})")
                                                << "unknown(snapshot)";
        // The type decides, not the members: a "panes" array does not make this a snapshot.
        QTest::newRow("other type") << QByteArray(R"("ok":true,"event":{"type":"pane-added","panes":[]})") << "unknown(pane-added)";
        QTest::newRow("no event") << QByteArray(R"("ok":true)") << "ControlPlaneError: protocol error: event: missing";
        // One bad pane fails the whole event, and the path in the error starts at "event".
        QTest::newRow("bad pane") << QByteArray(R"("ok":true,"event":{"type":"snapshot","panes":[{"paneId":"%1"}]})")
                                  << "ControlPlaneError: protocol error: event.panes[0].cwdBasename: missing";
    }

    void watchEvents()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QString, expected);
        m_peer->setResponder([&](ScriptedControlPeer::Session &session, const QByteArray &request) {
            // The "done" line lets drain finish after a good event. After a bad frame the stream
            // has already failed, so the first entry is the one to compare.
            if (ScriptedControlPeer::command(request) == QLatin1String("watch"))
                session.write(line(request, frame) + line(request, R"("done":true)"));
        });
        ControlPlaneClient client(socketPath(), std::nullopt, 10.0);
        const QStringList out = AsyncWait::wait(drain<WatchEvent>(client.watch(), showWatch));
        QCOMPARE(out.first(), expected);
        const QJsonObject request = ScriptedControlPeer::parse(m_peer->allLines().first());
        QCOMPARE(request.value("zav").toString(), QStringLiteral("watch"));
        QVERIFY(request.value("args").toObject().isEmpty());
    }

    void missingSocketEndsTheStream()
    {
        ControlPlaneClient client(socketPath(QStringLiteral("gone.sock")), std::nullopt, 10.0);
        const QStringList out = AsyncWait::wait(drain<WatchEvent>(client.watch(), showWatch));
        // The peer from init() listens on another name in the same folder. The list has exactly
        // one entry: a failure is not followed by an "end".
        QCOMPARE(out, QStringList{QStringLiteral("DaemonUnavailable: socket not reachable (ENOENT): ") + client.socketPath()});
    }

    void claudeHistory_data()
    {
        QTest::addColumn<qint64>("width");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("expected");
        // The frame lacks batch, frame and reason, and is still a complete event for its type.
        QTest::newRow("disabled, width 0 sent as 1")
            << qint64(0) << QByteArray(R"("ok":true,"type":"disabled","paneId":"%1")") << "disabled %1 batch:0 frame:0 reason:0";
        QTest::newRow("replace")
            << qint64(120)
            << QByteArray(R"("ok":true,"type":"replace","paneId":"%1","batch":{"mode":"m","width":120,"history":{"width":120,"segments":[],"fallback":false},"liveFrames":[]})")
            << "replace %1 batch:1 frame:0 reason:0";
        // Unlike the optional batch as a whole, liveFrames inside it is required.
        QTest::newRow("batch without liveFrames")
            << qint64(80)
            << QByteArray(R"("ok":true,"type":"replace","paneId":"%1","batch":{"mode":"m","width":80,"history":{"width":80,"segments":[],"fallback":false}})")
            << "ControlPlaneError: protocol error: batch.liveFrames: missing";
        // The offset 12.5 lies five levels down, and the error spells out the path with both list
        // positions.
        QTest::newRow("fractional offset")
            << qint64(80)
            << QByteArray(R"("ok":true,"type":"replace","paneId":"%1","batch":{"mode":"m","width":80,"history":{"width":80,"fallback":true,"segments":[{"segmentId":"s","sessionId":"x","boundary":"b","entries":[{"eventId":"e","cursor":{"sessionId":"x","offset":12.5},"kind":"k","lines":[]}]}]},"liveFrames":[]})")
            << "ControlPlaneError: protocol error: batch.history.segments[0].entries[0].cursor.offset: expected a whole number";
    }

    void claudeHistory()
    {
        QFETCH(qint64, width);
        QFETCH(QByteArray, frame);
        QFETCH(QString, expected);
        m_peer->setResponder([&](ScriptedControlPeer::Session &session, const QByteArray &request) {
            if (ScriptedControlPeer::command(request) == QLatin1String("claude-history"))
                session.write(line(request, frame) + line(request, R"("done":true)"));
        });
        ControlPlaneClient client(socketPath(), std::nullopt, 10.0);
        const QStringList out = AsyncWait::wait(drain<ClaudeHistoryStreamEvent>(
            client.claudeHistoryStream(QStringLiteral("%1"), width), [](const ClaudeHistoryStreamEvent &e) {
                return e.type + QLatin1Char(' ') + e.paneId +
                       QStringLiteral(" batch:%1 frame:%2 reason:%3")
                           .arg(e.batch.has_value())
                           .arg(e.frame.has_value())
                           .arg(e.reason.has_value());
            }));
        QCOMPARE(out.first(), expected);
        const QJsonObject args = ScriptedControlPeer::parse(m_peer->allLines().first()).value("args").toObject();
        // A width below 1 is raised before sending: 0 arrives as 1, while 80 and 120 arrive
        // unchanged.
        QCOMPARE(args.value("width").toInteger(), std::max<qint64>(width, 1));
        QCOMPARE(args.value("paneId").toString(), QStringLiteral("%1"));
    }

    void reconnectingWatchWaitsForTheDaemon()
    {
        // Takes away the peer that init() started, so the first attempts find nobody listening on
        // this path.
        m_peer.reset();  // no daemon yet
        ScriptedControlPeer later;
        later.setResponder([](ScriptedControlPeer::Session &session, const QByteArray &request) {
            if (ScriptedControlPeer::command(request) == QLatin1String("watch"))
                session.write(line(request, R"("ok":true,"event":{"type":"snapshot","panes":[]})"));
        });
        ControlPlaneClient client(socketPath(), std::nullopt, 10.0);
        QList<double> waits;
        // Stands in for the real delay: it notes the requested seconds and returns at once, so the
        // test does not spend the 23.5 seconds that the six waits add up to. The sixth call starts
        // the peer, and the attempt after it succeeds.
        client.setSleeper([&](double seconds, CancellationToken) -> QCoro::Task<void> {
            waits.append(seconds);
            if (waits.size() == 6)
                later.listen(socketPath());
            co_return;
        });
        QStringList states;
        connect(&client, &ControlPlaneClient::connectionStateChanged, this, [&](const ConnectionState &s) {
            // Repeats of the same state are folded, so a series of failed attempts shows as one
            // "unavailable".
            if (states.isEmpty() || states.last() != s.debugText())
                states << s.debugText();
        });
        {
            EventStream<WatchEvent> stream = client.watchPanesReconnecting();
            const auto event = AsyncWait::wait(stream.next());
            QCOMPARE(showWatch(*event), QStringLiteral("snapshot[]"));
            // The wait doubles from 0.5 and stops growing at 8. Six waits mean six failed attempts
            // before the seventh connects.
            QCOMPARE(waits, (QList<double>{0.5, 1, 2, 4, 8, 8}));
            QCOMPARE(client.connectionState(), ConnectionState::connected());
        }
        // The stream was dropped at the end of the block above; the return to idle may need
        // further turns of the event loop.
        QVERIFY(QTest::qWaitFor([&] { return client.connectionState() == ConnectionState::idle(); }, 5000));
        QCOMPARE(states, (QStringList{"connecting", "unavailable", "connected", "idle"}));
        // The inner watch was cancelled with its cancel line.
        QVERIFY(later.session(0)->waitForLines(2));
        QCOMPARE(ScriptedControlPeer::command(later.session(0)->lines().at(1)), QStringLiteral("cancel"));
    }

    void reconnectingWatchRetriesAfterAFailedWatch()
    {
        // Counts the watch requests over all connections, so the second attempt gets a different
        // answer from the first.
        int watches = 0;
        m_peer->setResponder([&](ScriptedControlPeer::Session &session, const QByteArray &request) {
            const QString zav = ScriptedControlPeer::command(request);
            if (zav == QLatin1String("relay-status")) {
                session.writeLine(ScriptedControlPeer::okData(
                    request, QJsonObject{{"connected", true}, {"transportState", "open"}, {"daemonSessionId", "gen-1"}}));
            } else if (zav == QLatin1String("watch")) {
                // The first watch sends an event without a body, the second a snapshot.
                session.write(++watches == 1 ? line(request, R"("ok":true)")
                                             : line(request, R"("ok":true,"event":{"type":"snapshot","panes":[]})"));
            }
        });
        ControlPlaneClient client(socketPath(), std::nullopt, 10.0);
        QList<double> waits;
        client.setSleeper([&](double seconds, CancellationToken) -> QCoro::Task<void> {
            waits.append(seconds);
            co_return;
        });
        // Unfolded, unlike in the test before, so a state reported twice would fail the
        // comparison.
        QList<ConnectionState> states;
        connect(&client, &ControlPlaneClient::connectionStateChanged, this,
                [&](const ConnectionState &s) { states << s; });
        QStringList generations;
        EventStream<WatchEvent> stream = client.watchPanesReconnecting(
            BackoffSchedule::standard(), [&](std::optional<QString> g) { generations << g.value_or(QStringLiteral("-")); });
        const auto event = AsyncWait::wait(stream.next());
        QCOMPARE(showWatch(*event), QStringLiteral("snapshot[]"));
        // One failed attempt, hence a single wait of the first length.
        QCOMPARE(waits, QList<double>{0.5});
        // Called once per attempt, even when the daemon's session id has not changed in between.
        QCOMPARE(generations, (QStringList{"gen-1", "gen-1"}));
        // Here the daemon answered and its watch failed, so the state is reconnecting with the
        // count 1; with nobody listening, the test before got "unavailable".
        QCOMPARE(states, (QList<ConnectionState>{ConnectionState::connecting(), ConnectionState::reconnecting(1),
                                                 ConnectionState::connected()}));
        // Each attempt asks relay-status before it opens its watch.
        QStringList commands;
        for (const QByteArray &l : m_peer->allLines())
            commands << ScriptedControlPeer::command(l);
        // Read while the stream is still open, so there is no cancel line for the second watch;
        // the failed first one sent none either.
        QCOMPARE(commands, (QStringList{"relay-status", "watch", "relay-status", "watch"}));
    }

    void realSleepIsCutShortByCancellation()
    {
        CancellationToken cancel;
        QTimer::singleShot(30, [cancel] { cancel.cancel(); });
        QElapsedTimer clock;
        clock.start();
        // A cancelled sleep returns normally: an exception from it would fail the test here.
        AsyncWait::wait(ControlPlaneClient::sleep(30.0, cancel));
        // Far above the 30 ms at which the token is cancelled, to allow for a slow machine, yet
        // well below the full 30 seconds.
        QVERIFY(clock.elapsed() < 10000);
        clock.restart();
        AsyncWait::wait(ControlPlaneClient::sleep(0.05, {}));
        // An empty token leaves the sleep its full length of 50 ms, less 10 ms for timer rounding.
        QVERIFY(clock.elapsed() >= 40);
    }

private:
    // Held by pointer so that init() can make a new one per row and a test can drop it early;
    // cleanup() then resets an empty pointer, which does nothing.
    std::unique_ptr<ScriptedControlPeer> m_peer;
};

VORLIX_TEST_MAIN_CORE(StreamTest)
#include "StreamTest.moc"
