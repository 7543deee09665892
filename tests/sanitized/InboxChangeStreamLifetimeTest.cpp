#include "support/TestMain.h"
#include "support/TestWait.h"

#include <RelayClientCore/InboxChangeStream.h>
#include <relay/RelayPeer.h>

#include <QNetworkAccessManager>
#include <QPointer>
#include <QTest>

// A handler of changed() that destroys the Inbox change stream, with more of
// the body still to read or at the body's end: the stream touches nothing of
// itself afterwards (the program is built with AddressSanitizer).
class InboxChangeStreamLifetimeTest : public QObject {
    Q_OBJECT

private slots:
    void handlerMayDestroyTheStream_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("finish");
        QTest::newRow("more events in the same read")
            << QByteArray("event: inbox-message\ndata: {}\n\nevent: inbox-message\ndata: {}\n\n") << false;
        QTest::newRow("the last line at the end of the body") << QByteArray("event: inbox-message\ndata: {}") << true;
    }
    void handlerMayDestroyTheStream()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, finish);
        RelayPeer peer;
        QVERIFY(peer.start());
        peer.stream("GET", "/api/inbox/stream");
        QNetworkAccessManager session;
        QPointer<InboxChangeStream> stream =
            new InboxChangeStream(&session, QNetworkRequest(peer.baseUrl().resolved(QUrl(QStringLiteral("/api/inbox/stream")))));
        int changes = 0;
        connect(stream, &InboxChangeStream::changed, this, [&] {
            ++changes;
            delete stream.data();
        });
        QVERIFY(peer.waitForStreams(1));
        RelayPeerStream *server = peer.streams().first();
        QVERIFY(server->send(body));
        if (finish)
            server->finish();
        QTRY_VERIFY(!stream);
        TestWait::run(200);  // whatever the stream still had to do has run
        QCOMPARE(changes, 1);
    }
};

VORLIX_TEST_MAIN_CORE(InboxChangeStreamLifetimeTest)
#include "InboxChangeStreamLifetimeTest.moc"
