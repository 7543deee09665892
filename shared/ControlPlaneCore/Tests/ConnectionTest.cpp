// The line accumulator, the socket connection and the small shared types.

#include "ControlPlaneTestSupport.h"
#include "support/TestMain.h"

#include <ControlPlaneCore/BackoffSchedule.h>
#include <ControlPlaneCore/ConnectionState.h>
#include <ControlPlaneCore/LineAccumulator.h>
#include <ControlPlaneCore/NDJSONConnection.h>

#include <QElapsedTimer>
#include <QTest>

#include <csignal>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/un.h>
#include <unistd.h>

using namespace ControlPlaneTest;

// Tests line splitting on plain bytes first, then the connection against scripted peers and raw
// sockets, including a peer that runs as another user and one that does not accept.
class ConnectionTest : public QObject {
    Q_OBJECT

private slots:
    // Each push stands for one socket read, and pending is the number of bytes still waiting for
    // their LF.
    void lineSplitting_data()
    {
        QTest::addColumn<QList<QByteArray>>("pushes");
        QTest::addColumn<QList<QByteArray>>("expected");  // lines, in order, across all pushes
        QTest::addColumn<qsizetype>("pending");

        QTest::newRow("two lines in one read") << QList<QByteArray>{"a\nb\n"} << QList<QByteArray>{"a", "b"} << qsizetype(0);
        // The first line is put together from three reads. The word "rest" has no LF yet, so its 4
        // bytes stay pending.
        QTest::newRow("split across three reads")
            << QList<QByteArray>{"{\"i", "d\":", "1}\nrest"} << QList<QByteArray>{"{\"id\":1}"} << qsizetype(4);
        // Blank covers non-ASCII spaces too, not just space and tab.
        QTest::newRow("blank and white-space lines dropped")
            << QList<QByteArray>{"\n \t\n\xc2\xa0\xe3\x80\x80\nx\n"} << QList<QByteArray>{"x"} << qsizetype(0);
        // Only LF ends a line. A CR is ordinary content, so a line holding nothing else is still
        // delivered.
        QTest::newRow("CR is kept") << QList<QByteArray>{"\r\nab\r\n"} << QList<QByteArray>{"\r", "ab\r"} << qsizetype(0);
        QTest::newRow("vertical tab is not white space") << QList<QByteArray>{"\v\n"} << QList<QByteArray>{"\v"} << qsizetype(0);
        // A bad line is dropped alone, without an error and without losing the good line after it.
        QTest::newRow("invalid UTF-8 dropped, next kept")
            << QList<QByteArray>{"\xff\xfe\n", "\xc0\xaf\n\xed\xa0\x80\nok\n"} << QList<QByteArray>{"ok"} << qsizetype(0);
        // The bytes can be checked only once the line is complete, as half a character would look
        // invalid.
        QTest::newRow("multi-byte character split across reads")
            << QList<QByteArray>{"\xe2\x82", "\xac\n"} << QList<QByteArray>{"\xe2\x82\xac"} << qsizetype(0);
        QTest::newRow("untrimmed") << QList<QByteArray>{"  x \n"} << QList<QByteArray>{"  x "} << qsizetype(0);
    }

    void lineSplitting()
    {
        QFETCH(QList<QByteArray>, pushes);
        QFETCH(QList<QByteArray>, expected);
        QFETCH(qsizetype, pending);
        LineAccumulator accumulator;
        QList<QByteArray> lines;
        for (const QByteArray &bytes : pushes)
            lines += accumulator.push(QByteArrayView(bytes));
        QCOMPARE(lines, expected);
        QCOMPARE(accumulator.pendingBytes(), pending);
        QVERIFY(!accumulator.overflowed());
    }

    void lineCap()
    {
        LineAccumulator accumulator(16);
        // The cap does not count the LF: 16 bytes and an LF just fit.
        QCOMPARE(accumulator.push(QByteArrayView("0123456789abcdef\n")), QList<QByteArray>{"0123456789abcdef"});
        accumulator.push(QByteArrayView("0123456789"));
        QVERIFY(!accumulator.overflowed());
        accumulator.push(QByteArrayView("abcdefg"));  // 17 bytes without an LF
        QVERIFY(accumulator.overflowed());
        // Overflow throws the buffered bytes away and is final: the complete line pushed next
        // gives nothing.
        QCOMPARE(accumulator.pendingBytes(), 0);
        QVERIFY(accumulator.push(QByteArrayView("\nnext\n")).isEmpty());

        LineAccumulator oneRead(16);
        // Having the LF in the same read does not help; 20 bytes are over the cap of 16.
        oneRead.push(QByteArrayView("01234567890123456789\n"));
        QVERIFY(oneRead.overflowed());
    }

    void backoffDelays_data()
    {
        QTest::addColumn<int>("attempt");
        QTest::addColumn<double>("delay");
        // Negative attempts count as 0. From there the delay doubles from 0.5 s up to 8 s: attempt
        // 3 gives 0.5 * 8 = 4, attempt 4 reaches 8, and 50 stays there.
        QTest::newRow("-3") << -3 << 0.5;
        QTest::newRow("0") << 0 << 0.5;
        QTest::newRow("1") << 1 << 1.0;
        QTest::newRow("2") << 2 << 2.0;
        QTest::newRow("3") << 3 << 4.0;
        QTest::newRow("4") << 4 << 8.0;
        QTest::newRow("50") << 50 << 8.0;
    }

    void backoffDelays()
    {
        QFETCH(int, attempt);
        QFETCH(double, delay);
        QCOMPARE(BackoffSchedule::standard().delay(attempt), delay);
        QVERIFY(BackoffSchedule::standard() == (BackoffSchedule{0.5, 8.0}));
        QVERIFY(!(BackoffSchedule::standard() == (BackoffSchedule{0.5, 4.0})));
    }

    void connectionStateEquality()
    {
        QVERIFY(ConnectionState::reconnecting(2) == ConnectionState::reconnecting(2));
        // The attempt number is part of the state, so a new attempt compares as a change.
        QVERIFY(!(ConnectionState::reconnecting(2) == ConnectionState::reconnecting(3)));
        QVERIFY(!(ConnectionState::idle() == ConnectionState::unavailable()));
        QVERIFY(ConnectionState() == ConnectionState::idle());
    }

    void linesAfterCloseAreNotDelivered()
    {
        ScriptedControlPeer peer;
        QVERIFY(peer.listen(socketPath()));
        QObject queue;
        auto connection = NDJSONConnection::create(socketPath(), &queue);
        QList<QByteArray> received;
        int closes = 0;
        int readies = 0;
        // The callbacks are handed to the connection, so capturing the shared pointer in them
        // could form a cycle that keeps it alive.
        std::weak_ptr<NDJSONConnection> weak = connection;
        connection->start([&] { ++readies; weak.lock()->sendLine("hello"); },
                          [&](const QByteArray &line) {
                              received.append(line);
                              // Closes from inside the line callback, while two more lines of the
                              // same write are still to come.
                              weak.lock()->finish();
                              weak.lock()->finish();  // closing twice reports once
                          },
                          [&](std::exception_ptr error) {
                              QVERIFY(!error);
                              ++closes;
                          });
        QVERIFY(peer.waitForLines(1));
        QCOMPARE(peer.allLines(), QList<QByteArray>{"hello"});
        peer.session(0)->write("one\ntwo\nthree\n");
        QVERIFY(QTest::qWaitFor([&] { return closes == 1; }, 5000));
        // Leaves time for a stray line or a second close report to arrive before the counts are
        // checked.
        QTest::qWait(50);
        QCOMPARE(received, QList<QByteArray>{"one"});
        QCOMPARE(readies, 1);
        QCOMPARE(closes, 1);
        QVERIFY(peer.session(0)->waitForClose());
    }

    void peerEndingItsSideClosesWithoutError()
    {
        ScriptedControlPeer peer;
        QVERIFY(peer.listen(socketPath()));
        peer.setResponder([](ScriptedControlPeer::Session &session, const QByteArray &) {
            // The line is written just before the close, so it must be delivered before the end is
            // reported, and that end carries a null error.
            session.write("last line\n");
            session.close();
        });
        QObject queue;
        auto connection = NDJSONConnection::create(socketPath(), &queue);
        std::weak_ptr<NDJSONConnection> weak = connection;
        QList<QByteArray> received;
        std::optional<QString> closed;
        connection->start([&] { weak.lock()->sendLine("go"); }, [&](const QByteArray &line) { received.append(line); },
                          [&](std::exception_ptr error) { closed = describe(error); });
        QVERIFY(QTest::qWaitFor([&] { return closed.has_value(); }, 5000));
        QCOMPARE(*closed, QStringLiteral("no error"));
        QCOMPARE(received, QList<QByteArray>{"last line"});
    }

    void endlessLineFailsTheConnection()
    {
        ScriptedControlPeer peer;
        QVERIFY(peer.listen(socketPath()));
        peer.setResponder([](ScriptedControlPeer::Session &session, const QByteArray &) {
            // Neither chunk is over 4096 bytes and there is no LF, so the limit is passed only
            // when both add up to 6000.
            session.writeChunks({QByteArray(3000, 'x'), QByteArray(3000, 'y')}, 10);
        });
        QObject queue;
        auto connection = NDJSONConnection::create(socketPath(), &queue);
        // Set before start(), so the limit holds from the first byte read.
        connection->setMaxLineBytes(4096);
        std::weak_ptr<NDJSONConnection> weak = connection;
        std::optional<QString> closed;
        connection->start([&] { weak.lock()->sendLine("go"); }, [](const QByteArray &) {},
                          [&](std::exception_ptr error) { closed = describe(error); });
        QVERIFY(QTest::qWaitFor([&] { return closed.has_value(); }, 5000));
        QCOMPARE(*closed, QStringLiteral("ControlPlaneError: protocol error: reply line longer than 4096 bytes"));
        QVERIFY(peer.session(0)->waitForClose());
    }

    void peerOfAnotherUserGetsNothing()
    {
        // Only root can switch the child to another user, so other runs skip the test.
        if (::geteuid() != 0)
            QSKIP("needs root to listen as another user");
        const QString path = socketPath(QStringLiteral("other.sock"));
        const QByteArray native = QFile::encodeName(path);
        const pid_t child = ::fork();
        if (child == 0) {
            // The peer's credentials are taken when it listens.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            qstrncpy(address.sun_path, native.constData(), sizeof(address.sun_path));
            // Binds while still root, then drops the group before the user, because setgid would
            // be refused after setuid. Listening comes last, when the new user is in force.
            if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 || ::setgid(65534) != 0 ||
                ::setuid(65534) != 0 || ::listen(fd, 4) != 0)
                ::_exit(1);
            // Stays for at most about 30 s (300 times 100 ms), so a child that is not killed still
            // ends. _exit skips the exit handlers copied from the parent.
            for (int i = 0; i < 300; ++i)
                ::usleep(100000);
            ::_exit(0);
        }
        QVERIFY(child > 0);
        // The socket file appears at bind, which is before the child listens.
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(path); }, 5000));
        QTest::qWait(100);  // let it reach listen()

        QObject queue;
        auto connection = NDJSONConnection::create(path, &queue);
        bool ready = false;
        std::optional<QString> closed;
        connection->start([&] { ready = true; }, [](const QByteArray &) {},
                          [&](std::exception_ptr error) { closed = describe(error); });
        QVERIFY(QTest::qWaitFor([&] { return closed.has_value(); }, 5000));
        QCOMPARE(*closed, QStringLiteral("DaemonUnavailable: socket peer runs as another user (uid 65534): ") + path);
        // The check of the peer's user comes before the ready callback, so a caller that sends
        // from there sends nothing.
        QVERIFY(!ready);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }

    void connectDeadline()
    {
        // A listener whose backlog is full never takes the connection.
        const QString path = socketPath(QStringLiteral("full.sock"));
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof(address.sun_path));
        QCOMPARE(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
        QCOMPARE(::listen(listener, 0), 0);
        QList<int> fillers;
        // Fills the queue with connections that are never accepted. They are non-blocking, so a
        // full queue makes connect fail at once instead of hanging the test, and the first failure
        // ends the loop.
        for (int i = 0; i < 8; ++i) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
            const int rc = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address));
            fillers.append(fd);
            if (rc != 0)
                break;
        }

        QObject queue;
        auto connection = NDJSONConnection::create(path, &queue);
        bool ready = false;
        std::optional<QString> closed;
        QElapsedTimer clock;
        clock.start();
        connection->start([&] { ready = true; }, [](const QByteArray &) {},
                          [&](std::exception_ptr error) { closed = describe(error); });
        QVERIFY(QTest::qWaitFor([&] { return closed.has_value(); }, 6000));
        QCOMPARE(*closed, QStringLiteral("DaemonUnavailable: connect timeout after 2000ms"));
        // Shows that the failure came from the 2000 ms deadline and not from an early refusal; 100
        // ms are left for timer tolerance.
        QVERIFY(clock.elapsed() >= 1900);
        QVERIFY(!ready);
        for (int fd : fillers)
            ::close(fd);
        ::close(listener);
    }
};

VORLIX_TEST_MAIN_CORE(ConnectionTest)
#include "ConnectionTest.moc"
