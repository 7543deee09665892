// Terminal-attach sessions against a scripted daemon.

#include "ControlPlaneTestSupport.h"
#include "support/TestMain.h"

#include <ControlPlaneCore/ControlPlaneClient.h>
#include <ControlPlaneCore/TerminalAttachSession.h>

#include <QFile>
#include <QJsonObject>
#include <QTest>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace ControlPlaneTest;

namespace {

// Builds one newline-terminated JSON line. The members are raw JSON text spliced in unescaped, so
// they must be non-empty and carry no outer braces: id 7 with "ok":true gives {"id":"7","ok":true}
// and a newline.
QByteArray frame(const QString &id, const QByteArray &members)
{
    return "{\"id\":\"" + id.toUtf8() + "\"," + members + "}\n";
}

// Reads events until the stream ends: each block as text, then "end" or the failure.
QCoro::Task<QStringList> drain(std::shared_ptr<TerminalAttachSession> session, int maxEvents = 100)
{
    QStringList out;
    try {
        // The limit keeps an endless stream from hanging a test: after maxEvents blocks the list
        // is returned without "end" or a failure text, so a comparison that expects an ending
        // fails.
        while (maxEvents-- > 0) {
            auto block = co_await session->events().next();
            // Tests for a missing value, not for an empty block; a block of zero bytes is still
            // listed, as an empty string.
            if (!block) {
                out << QStringLiteral("end");
                break;
            }
            out << QString::fromUtf8(*block);
        }
    } catch (...) {
        // The failure becomes the last entry, so blocks delivered before it stay in the list and
        // their order can be checked too.
        out << describe(std::current_exception());
    }
    co_return out;
}

}  // namespace

// Qt Test runs each private slot as a test, apart from init and cleanup, which frame every run,
// and the _data slot, which supplies rows. Because Q_OBJECT sits in a .cpp file, the .moc file has
// to be included after the class.
class TerminalAttachTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test and every data row, so each starts with a fresh peer and session(0)
    // is that run's first connection.
    void init()
    {
        m_peer = std::make_unique<ScriptedControlPeer>();
        QVERIFY(m_peer->listen(socketPath()));
    }
    void cleanup() { m_peer.reset(); }

    // Walks one session through attach, output, input and detach, then checks the lines the peer
    // received.
    void attachInputAndDetach()
    {
        // Kept outside the responder because output caused by a later input still travels under
        // the id of the attach request.
        QString attachId;
        m_peer->setResponder([&](ScriptedControlPeer::Session &session, const QByteArray &request) {
            const QString zav = ScriptedControlPeer::command(request);
            if (zav == QLatin1String("terminal-attach")) {
                attachId = ScriptedControlPeer::requestId(request);
                // Three frames go out in one write, so the client has to split them at the
                // newlines. The second has no "ok" and must be skipped: the reads below expect
                // "hello" and then the empty block of the third.
                session.write(frame(attachId, R"("ok":true,"event":{"data":"aGVsbG8="})") +
                              frame(attachId, R"("event":{"data":"aWdub3JlZA=="})") +
                              frame(attachId, R"("ok":true,"event":{"data":""})"));
            } else if (zav == QLatin1String("terminal-input")) {
                // The acknowledgement uses the input's own id, while the resulting output uses the
                // attach id; both share one connection.
                session.writeLine(ScriptedControlPeer::replyTo(request, {{"ok", true}}));
                session.write(frame(attachId, R"("ok":true,"event":{"data":"d29ybGQ="})"));
            }
        });
        ControlPlaneClient client(socketPath(), QStringLiteral("tok"), 10.0);
        int connectSent = 0;
        auto session = client.terminalAttach(QStringLiteral("%3"), 120, 40, QStringLiteral("live"), true, 2000, true,
                                             std::nullopt, [&] {
                                                 ++connectSent;
                                                 // No line may have reached the peer when the
                                                 // callback runs. A failed QCOMPARE returns only from
                                                 // this lambda, but still marks the test as failed.
                                                 QCOMPARE(m_peer->allLines().size(), 0);
                                             });
        QCOMPARE(session->sessionId(), QStringLiteral("local-") + session->attachId());
        QCOMPARE(AsyncWait::wait(session->events().next()).value(), QByteArray("hello"));
        // Empty data is a real block, distinct from the end of the stream, which would carry no
        // value.
        QCOMPARE(AsyncWait::wait(session->events().next()).value(), QByteArray());
        session->input("ab");
        // The peer sends this block only in answer to terminal-input, so its arrival shows that
        // the input got through.
        QCOMPARE(AsyncWait::wait(session->events().next()).value(), QByteArray("world"));
        session->detach();
        // A repeated detach must send nothing; the count of three lines below allows for attach,
        // input and a single detach.
        session->detach();
        QVERIFY(m_peer->session(0)->waitForClose());
        QCOMPARE(connectSent, 1);

        const QList<QByteArray> lines = m_peer->session(0)->lines();
        QCOMPARE(lines.size(), 3);
        const QJsonObject attach = ScriptedControlPeer::parse(lines.at(0));
        QCOMPARE(attach.value("id").toString(), session->attachId());
        QCOMPARE(attach.value("token").toString(), QStringLiteral("tok"));
        // Compares the whole object, so an extra member fails as well; with no open latency given,
        // no such key may appear.
        QCOMPARE(attach.value("args").toObject(),
                 (QJsonObject{{"paneId", "%3"}, {"cols", 120}, {"rows", 40}, {"mode", "live"}, {"force", true},
                              {"historyLimit", 2000}, {"open", true}}));
        const QJsonObject input = ScriptedControlPeer::parse(lines.at(1));
        QCOMPARE(input.value("zav").toString(), QStringLiteral("terminal-input"));
        // Typed bytes travel as base64: "ab" becomes "YWI=".
        QCOMPARE(input.value("args").toObject(), (QJsonObject{{"sessionId", session->sessionId()}, {"data", "YWI="}}));
        QVERIFY(input.value("id").toString() != session->attachId());
        const QJsonObject detach = ScriptedControlPeer::parse(lines.at(2));
        QCOMPARE(detach.value("zav").toString(), QStringLiteral("terminal-detach"));
        QCOMPARE(detach.value("args").toObject(), (QJsonObject{{"sessionId", session->sessionId()}}));
        QVERIFY(session->isClosed());
    }

    void sessionEndings_data()
    {
        QTest::addColumn<QByteArray>("attachReply");  // members of the frame with the attach id
        QTest::addColumn<QByteArray>("inputReply");   // members of the reply to the first input ("" = none)
        QTest::addColumn<QStringList>("expected");
        // A frame with "done" and no event ends the stream without yielding a block.
        QTest::newRow("final frame") << QByteArray(R"("ok":true,"done":true)") << QByteArray() << QStringList{"end"};
        // Without an "error" member the message is built from the command name; the next row shows
        // that a supplied text replaces it.
        QTest::newRow("attach refused") << QByteArray(R"("ok":false)") << QByteArray()
                                        << QStringList{"ControlPlaneError: terminal-attach failed"};
        QTest::newRow("attach refused with text") << QByteArray(R"("ok":false,"error":"no such pane")") << QByteArray()
                                                  << QStringList{"ControlPlaneError: no such pane"};
        // Seven characters are not a multiple of four, so decoding has to be strict; Qt's default
        // base64 decoding would let this pass.
        QTest::newRow("missing padding") << QByteArray(R"("ok":true,"event":{"data":"aGVsbG8"})") << QByteArray()
                                         << QStringList{"ControlPlaneError: protocol error: terminal-attach: event.data not valid base64"};
        // In the raw string \n stays as backslash and n, so the frame remains one line and the
        // break appears only once the JSON is parsed.
        QTest::newRow("line break in base64") << QByteArray(R"("ok":true,"event":{"data":"aGVs\nbG8="})") << QByteArray()
                                              << QStringList{"ControlPlaneError: protocol error: terminal-attach: event.data not valid base64"};
        // A missing "data" member is an error, unlike an empty string, which yields an empty
        // block.
        QTest::newRow("event without data") << QByteArray(R"("ok":true,"event":{})") << QByteArray()
                                            << QStringList{"ControlPlaneError: protocol error: event.data: missing"};
        // A refused input ends the whole stream, but the block that came before it is still
        // delivered first.
        QTest::newRow("input rejected") << QByteArray(R"("ok":true,"event":{"data":"eA=="})") << QByteArray(R"("ok":false)")
                                        << QStringList{"x", "ControlPlaneError: terminal input rejected; reattach required"};
        QTest::newRow("input rejected with text") << QByteArray(R"("ok":true,"event":{"data":"eA=="})")
                                                  << QByteArray(R"("ok":false,"error":"stale session")")
                                                  << QStringList{"x", "ControlPlaneError: stale session"};
    }

    void sessionEndings()
    {
        QFETCH(QByteArray, attachReply);
        QFETCH(QByteArray, inputReply);
        QFETCH(QStringList, expected);
        m_peer->setResponder([&](ScriptedControlPeer::Session &session, const QByteArray &request) {
            const QString zav = ScriptedControlPeer::command(request);
            if (zav == QLatin1String("terminal-attach"))
                session.write(frame(ScriptedControlPeer::requestId(request), attachReply));
            else if (zav == QLatin1String("terminal-input") && !inputReply.isEmpty())
                session.write(frame(ScriptedControlPeer::requestId(request), inputReply));
        });
        ControlPlaneClient client(socketPath(), std::nullopt, 10.0);
        auto session = client.terminalAttach(QStringLiteral("%1"), std::nullopt, std::nullopt, QStringLiteral("live"),
                                             false, std::nullopt, false, std::nullopt, {});
        if (!inputReply.isEmpty()) {
            // Typing only once the peer has the attach line keeps the order of the exchange fixed.
            QVERIFY(m_peer->waitForLines(1));
            session->input("k");
        }
        QCOMPARE(AsyncWait::wait(drain(session)), expected);
        QVERIFY(session->isClosed());
        // A session that ended by a frame closes its connection and sends nothing more.
        QVERIFY(m_peer->session(0)->waitForClose());
        // Counted after the connection has closed, so anything added later must come from the two
        // calls below.
        const int sent = int(m_peer->session(0)->lines().size());
        session->input("late");
        session->detach();
        // The absence of a line cannot be waited for, so the event loop runs briefly to give a
        // stray write time to show up.
        QTest::qWait(50);
        QCOMPARE(int(m_peer->session(0)->lines().size()), sent);
    }

    void consumerStopDetaches()
    {
        m_peer->setResponder([](ScriptedControlPeer::Session &session, const QByteArray &request) {
            if (ScriptedControlPeer::command(request) == QLatin1String("terminal-attach"))
                session.write(frame(ScriptedControlPeer::requestId(request), R"("ok":true,"event":{"data":"eA=="})"));
        });
        ControlPlaneClient client(socketPath(), std::nullopt, 10.0);
        auto session = client.terminalAttach(QStringLiteral("%1"), std::nullopt, std::nullopt, QStringLiteral("live"),
                                             false, std::nullopt, false, ControlPlaneClient::OpenLatency{}, {});
        QVERIFY(AsyncWait::wait(session->events().next()).has_value());
        // Stopping the reader must have the effect of detach(): the peer sees a terminal-detach
        // line before the connection closes, though the test never calls detach() itself.
        session->events().cancel();
        QVERIFY(m_peer->session(0)->waitForClose());
        const QList<QByteArray> lines = m_peer->session(0)->lines();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(ScriptedControlPeer::parse(lines.at(0)).value("args").toObject().value("openLatency").toObject(), QJsonObject());
        QCOMPARE(ScriptedControlPeer::command(lines.at(1)), QStringLiteral("terminal-detach"));
    }

    void releasedSessionClosesItsConnection()
    {
        ControlPlaneClient client(socketPath(), std::nullopt, 10.0);
        auto session = client.terminalAttach(QStringLiteral("%1"), std::nullopt, std::nullopt, QStringLiteral("live"),
                                             false, std::nullopt, false, std::nullopt, {});
        QVERIFY(m_peer->waitForLines(1));
        // No responder is set, so the attach is still unanswered when the test gives up its
        // reference. Waiting for the line first makes sure that session(0) exists.
        session.reset();
        QVERIFY(m_peer->session(0)->waitForClose());
    }

    // A daemon too busy to take the connection at once (its backlog full):
    // keys typed meanwhile follow the attach request, never precede it.
    void inputWhileTheSocketConnectsFollowsTheAttach()
    {
        const QString path = socketPath(QStringLiteral("busy.sock"));
        // A bare socket stands in for the scripted peer, so that no connection is accepted until
        // the test does so.
        const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        QVERIFY(server >= 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path);
        // The terminator is not copied; the zeroed structure supplies it for a path shorter than
        // sun_path.
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        QCOMPARE(::bind(server, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
        QCOMPARE(::listen(server, 0), 0);
        QList<int> fillers;
        // Fills the queue until a connect is refused. The sockets are non-blocking, so a full
        // queue makes connect fail at once instead of stalling the test; 16 is just an upper
        // bound.
        for (int i = 0; i < 16; ++i) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
                ::close(fd);
                break;
            }
            fillers << fd;
        }
        QVERIFY(!fillers.isEmpty());

        ControlPlaneClient client(path, std::nullopt, 10.0);
        auto session = client.terminalAttach(QStringLiteral("%4"), 80, 24, QStringLiteral("live"), false, std::nullopt,
                                             true, std::nullopt, {});
        session->input("ab");
        QTest::qWait(100);  // the dial retries while the backlog is full

        // Take the waiting connections; the session's is the last one.
        const auto acceptOne = [&] {
            // Up to 500 tries 10 ms apart, about five seconds, with the event loop running in
            // between.
            for (int tries = 0; tries < 500; ++tries) {
                const int fd = ::accept4(server, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd >= 0)
                    return fd;
                QTest::qWait(10);
            }
            return -1;
        };
        // Connections are accepted in the order they queued, so taking one per filler makes room
        // for the session's own.
        for (int i = 0; i < fillers.size(); ++i)
            ::close(acceptOne());
        const int daemon = acceptOne();
        QVERIFY(daemon >= 0);
        QByteArray received;
        QVERIFY(QTest::qWaitFor(
            [&] {
                char buffer[4096];
                const ssize_t n = ::read(daemon, buffer, sizeof(buffer));
                if (n > 0)
                    received.append(buffer, n);
                // Polls until two full lines are in, since they may arrive in separate reads; a
                // read with nothing pending returns at once.
                return received.count('\n') >= 2;
            },
            10000));
        const QList<QByteArray> lines = received.split('\n');
        QCOMPARE(ScriptedControlPeer::command(lines.at(0)), QStringLiteral("terminal-attach"));
        QCOMPARE(ScriptedControlPeer::command(lines.at(1)), QStringLiteral("terminal-input"));
        session->detach();
        ::close(daemon);
        for (int fd : fillers)
            ::close(fd);
        ::close(server);
    }

    void missingSocket()
    {
        ControlPlaneClient client(socketPath(QStringLiteral("gone.sock")), std::nullopt, 10.0);
        bool connectSent = false;
        auto session = client.terminalAttach(QStringLiteral("%1"), std::nullopt, std::nullopt, QStringLiteral("live"),
                                             false, std::nullopt, false, std::nullopt, [&] { connectSent = true; });
        // An unreachable socket does not make terminalAttach throw; the failure surfaces when the
        // events are read, and the connect callback never runs.
        QCOMPARE(AsyncWait::wait(drain(session)),
                 QStringList{QStringLiteral("DaemonUnavailable: socket not reachable: ") + client.socketPath()});
        QVERIFY(!connectSent);
    }

private:
    std::unique_ptr<ScriptedControlPeer> m_peer;
};

VORLIX_TEST_MAIN_CORE(TerminalAttachTest)
#include "TerminalAttachTest.moc"
