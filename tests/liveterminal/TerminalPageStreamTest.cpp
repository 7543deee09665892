// The page stream against a WebSocket client standing in for the page: only
// the holder of the token gets in, and batches arrive in order in the wire
// format the page reads.
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <LiveTerminal/PageScriptQueue.h>
#include <LiveTerminal/TerminalPageStream.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QThread>
#include <QWebSocket>
#include <QtEndian>

#include <atomic>
#include <chrono>
#include <optional>

namespace {

// Text and binary messages go into one list, so their order across the two kinds can be checked.
// The socket lives on the test's thread, so messages come in while a wait runs that thread's event
// loop.
struct PageClient {
    explicit PageClient(quint16 port)
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived,
                         [this](const QString &text) { messages << QVariant(text); });
        QObject::connect(&socket, &QWebSocket::binaryMessageReceived,
                         [this](const QByteArray &bytes) { messages << QVariant(bytes); });
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port)));
    }
    bool waitOpen() { return TestWait::until([this]() { return socket.state() == QAbstractSocket::ConnectedState; }, 5000); }
    // Opens and shows the page's token; true once the stream has taken it.
    bool signIn(TerminalPageStream &stream)
    {
        if (!waitOpen())
            return false;
        // The token is the first thing the client sends. The result is read from the stream's own
        // state, since the socket already counts as connected before the token has been looked at.
        socket.sendTextMessage(stream.token());
        return TestWait::until([&stream]() { return stream.isConnected(); }, 5000);
    }

    QWebSocket socket;
    QVariantList messages;
};

using Clock = std::chrono::steady_clock;

// A page reading on a thread of its own: it sees when a batch leaves the app,
// not when the app's thread next runs its event loop.
class ThreadedPageClient {
public:
    ThreadedPageClient(quint16 port, const QString &token)
    {
        auto *socket = new QWebSocket;
        // moveToThread needs an object without a parent, so the socket is made without one; the
        // thread's finished signal sees to its deletion instead.
        socket->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, socket, &QObject::deleteLater);
        QObject::connect(socket, &QWebSocket::connected, socket, [socket, token] { socket->sendTextMessage(token); });
        // The exchange succeeds while the value is still 0, so later messages leave the first time
        // in place.
        const auto arrived = [this] {
            Clock::rep none = 0;
            m_firstArrival.compare_exchange_strong(none, Clock::now().time_since_epoch().count());
        };
        QObject::connect(socket, &QWebSocket::textMessageReceived, socket, arrived);
        QObject::connect(socket, &QWebSocket::binaryMessageReceived, socket, arrived);
        m_thread.start();
        // A socket has to be opened on its own thread. The call is queued until that thread's
        // event loop runs, and the handlers above are connected by then.
        QMetaObject::invokeMethod(socket, [socket, port] { socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port))); });
    }
    // The handlers write to m_firstArrival through `this`, so the thread has to end before the
    // members go. A QThread must not be destroyed while it runs either.
    ~ThreadedPageClient()
    {
        m_thread.quit();
        m_thread.wait();
    }
    // When the first message came; none yet.
    std::optional<Clock::time_point> firstArrival() const
    {
        // 0 stands for no message yet. The count is a steady_clock time, so it compares directly
        // with a Clock::now() taken on the test's thread.
        const Clock::rep at = m_firstArrival.load();
        return at ? std::optional(Clock::time_point(Clock::duration(at))) : std::nullopt;
    }

private:
    QThread m_thread;
    // Written on the socket's thread and read on the test's, hence atomic.
    std::atomic<Clock::rep> m_firstArrival{0};
};

} // namespace

class TerminalPageStreamTest : public QObject {
    Q_OBJECT

private slots:
    void onlyThePagesTokenGetsIn()
    {
        TerminalPageStream stream;
        QVERIFY(stream.isListening());
        QCOMPARE(stream.token().size(), 64);
        QSignalSpy connected(&stream, &TerminalPageStream::connected);

        PageClient stranger(stream.port());
        QVERIFY(stranger.waitOpen());
        // The expected warning has to be announced before the message that causes it. The test
        // also fails if the warning does not come.
        QTest::ignoreMessage(QtWarningMsg, "page stream: a connection without the page's token was closed");
        // Replacing one character keeps the length at 64, so the refusal cannot come from the
        // length.
        stranger.socket.sendTextMessage(QString(stream.token()).replace(0, 1, QLatin1Char('x')));
        QTRY_COMPARE(stranger.socket.state(), QAbstractSocket::UnconnectedState);
        QVERIFY(connected.isEmpty());

        PageClient page(stream.port());
        QVERIFY(page.signIn(stream));
        // One signal in total: the stranger's open socket did not count as a connection.
        QCOMPARE(connected.size(), 1);
        QVERIFY(stream.isConnected());
        QVERIFY(!stream.isListening());  // nobody else connects now
        QWebSocket late;
        late.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(stream.port())));
        QTRY_VERIFY(late.state() == QAbstractSocket::UnconnectedState);
    }

    void batchesArriveInOrderAndAreAnswered()
    {
        TerminalPageStream stream;
        PageClient page(stream.port());
        QVERIFY(page.signIn(stream));
        QSignalSpy answered(&stream, &TerminalPageStream::answered);

        // The explicit length keeps the NUL in the data; read as a plain C string, the bytes would
        // end there.
        const QByteArray output("\x1b[1m\xc3\xa9\x00\xff", 7);
        // Four calls become three messages: resize and init share a text message, the write
        // travels as a binary one because its bytes need not be valid text, and the call after it
        // starts a new text message. The ticket is asked back in the last of them.
        const quint64 ticket = stream.send({TerminalPageCall::resize(100, 30),
                                            TerminalPageCall::init(100, 30, 13, QStringLiteral("owned"), true, 500,
                                                                   QStringLiteral("#5D6B85"), 1.5),
                                            TerminalPageCall::write(output, 4, false, std::nullopt),
                                            TerminalPageCall::reconcileMode(QStringLiteral("x\"</script>"))});
        QTRY_COMPARE(page.messages.size(), 3);

        const QJsonObject first = QJsonDocument::fromJson(page.messages.at(0).toString().toUtf8()).object();
        QCOMPARE(first.value(QLatin1String("calls")).toArray().size(), 2);
        QCOMPARE(first.value(QLatin1String("calls")).toArray().at(0).toArray(),
                 (QJsonArray{QStringLiteral("__termResize"), QJsonArray{100, 30}}));
        // The value JSON lacks goes as null.
        QVERIFY(first.value(QLatin1String("calls")).toArray().at(1).toArray().at(1).toArray().at(9).isNull());
        QVERIFY(!first.contains(QLatin1String("ack")));

        // A binary message is a four-byte big-endian length, the call as JSON, then the raw
        // output. Written compactly, the entry here takes 30 bytes, so the output would start at
        // byte 34.
        const QByteArray binary = page.messages.at(1).toByteArray();
        const quint32 entryLength = qFromBigEndian<quint32>(binary.constData());
        QCOMPARE(QJsonDocument::fromJson(binary.mid(4, entryLength)).array(),
                 (QJsonArray{QStringLiteral("__termWrite"), QJsonArray{4, false, QJsonValue::Null}}));
        QCOMPARE(binary.mid(4 + entryLength), output);

        const QJsonObject last = QJsonDocument::fromJson(page.messages.at(2).toString().toUtf8()).object();
        QCOMPARE(last.value(QLatin1String("calls")).toArray().at(0).toArray().at(1).toArray().at(0).toString(),
                 QStringLiteral("x\"</script>"));
        // A JSON number is read as a double, which holds whole numbers exactly up to 2^53, so the
        // ticket survives the round trip.
        QCOMPARE(quint64(last.value(QLatin1String("ack")).toDouble()), ticket);

        // The test plays the page's part and answers by hand. The signal then carries the ticket
        // first and the answer's fields as a map.
        page.socket.sendTextMessage(QStringLiteral(R"({"ack": %1, "backlog": 123, "failed": 0, "error": ""})").arg(ticket));
        QTRY_COMPARE(answered.size(), 1);
        QCOMPARE(answered.first().at(0).value<quint64>(), ticket);
        QCOMPARE(answered.first().at(1).toMap().value(QStringLiteral("backlog")).toInt(), 123);
    }

    // The app's thread goes on to draw the pane a batch is for: the batch is on
    // its way to the page already, not waiting for that thread to be idle.
    void aBatchLeavesAtOnceWhileTheAppIsBusy()
    {
        TerminalPageStream stream;
        ThreadedPageClient page(stream.port(), stream.token());
        QVERIFY(TestWait::until([&stream]() { return stream.isConnected(); }, 5000));
        const Clock::time_point sent = Clock::now();
        stream.send({TerminalPageCall::write("screen\r\n", 1, false, std::nullopt), TerminalPageCall::resize(100, 30)});
        QThread::msleep(1500);  // busy: no event loop
        QVERIFY(TestWait::until([&page]() { return page.firstArrival().has_value(); }, 5000));
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(*page.firstArrival() - sent);
        // The limit is half the busy time: a batch that waited for the event loop could not arrive
        // before 1500 ms.
        QVERIFY2(took < std::chrono::milliseconds(750), qPrintable(QStringLiteral("arrived after %1 ms").arg(took.count())));
    }

    void aLostPageReportsWhatIsOpenAsLost()
    {
        TerminalPageStream stream;
        PageClient page(stream.port());
        QVERIFY(page.signIn(stream));
        QSignalSpy answered(&stream, &TerminalPageStream::answered);
        QSignalSpy lost(&stream, &TerminalPageStream::lost);
        QSignalSpy disconnected(&stream, &TerminalPageStream::disconnected);
        const quint64 first = stream.send({TerminalPageCall::refit()});
        const quint64 second = stream.send({TerminalPageCall::write("ls\r\n", 1, false, std::nullopt)});
        // Waiting for the three messages makes sure both batches have reached the page before it
        // closes, so they are lost while open and not while unsent.
        QTRY_COMPARE(page.messages.size(), 3);
        page.socket.close();
        QTRY_COMPARE(disconnected.size(), 1);
        // Whether the page ran them is unknown: never answered as if it had.
        QCOMPARE(lost.size(), 1);
        QCOMPARE(lost.first().at(0).value<QList<quint64>>(), (QList<quint64>{first, second}));
        QVERIFY(answered.isEmpty());
        QVERIFY(!stream.isConnected());
        // A send without a page still returns a ticket, and that ticket is reported lost in a
        // signal of its own.
        const quint64 third = stream.send({TerminalPageCall::refit()});  // nowhere to go
        QTRY_COMPARE(lost.size(), 2);
        QCOMPARE(lost.last().at(0).value<QList<quint64>>(), QList<quint64>{third});
        QVERIFY(answered.isEmpty());
    }

    void lostBatchesAskForAFreshAttach()
    {
        TerminalPageStream stream;
        PageClient page(stream.port());
        QVERIFY(page.signIn(stream));
        PageScriptQueue queue(&stream);
        QSignalSpy undelivered(&queue, &PageScriptQueue::undelivered);
        queue.file(TerminalPageCall::write("first\r\n", 1, false, std::nullopt));
        // The page does not answer, so the batch stays in flight until the socket closes.
        QTRY_COMPARE(queue.batchesInFlight(), 1);
        page.socket.close();
        QTRY_COMPARE(undelivered.size(), 1);
        // The queue keeps nothing back to send again: a lost batch may have run already, and
        // undelivered is what tells the owner.
        QCOMPARE(queue.batchesInFlight(), 0);
        QCOMPARE(queue.pendingCount(), 0);
    }
};

// The class has Q_OBJECT in a .cpp file, so its moc output is included below, after the class is
// complete.
VORLIX_TEST_MAIN_CORE(TerminalPageStreamTest)
#include "TerminalPageStreamTest.moc"
