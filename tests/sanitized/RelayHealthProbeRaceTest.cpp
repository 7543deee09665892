#include "support/AsyncWait.h"
#include "support/TestMain.h"

#include <RelayHealthProbe.h>

#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

using namespace std::chrono_literals;

// Health probes run on the probes' own thread and hand their result back:
// no data race in either hand-off, nor when the probes' thread ends with
// the app (the program is built with ThreadSanitizer, and a report at exit
// fails it too).
class RelayHealthProbeRaceTest : public QObject {
    Q_OBJECT

private slots:
    void probesHandTheirRequestAndReplyAcrossThreads()
    {
        QTcpServer relay;
        QObject::connect(&relay, &QTcpServer::newConnection, &relay, [&relay] {
            while (QTcpSocket *socket = relay.nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, buffer] {
                    buffer->append(socket->readAll());
                    for (qsizetype end = buffer->indexOf("\r\n\r\n"); end >= 0; end = buffer->indexOf("\r\n\r\n")) {
                        buffer->remove(0, end + 4);
                        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n{\"ok\":true}");
                    }
                });
            }
        });
        QVERIFY(relay.listen(QHostAddress::LocalHost));
        const QUrl health(QStringLiteral("http://127.0.0.1:%1/api/health").arg(relay.serverPort()));
        for (const auto cache : {RelayHealthProbe::Cache::Default, RelayHealthProbe::Cache::Bypass}) {
            for (int i = 0; i < 3; ++i) {
                const RelayHealthProbe::Result reply = AsyncWait::wait(RelayHealthProbe::get(health, 5s, cache));
                QCOMPARE(reply.status, std::optional<int>(200));
                QVERIFY(reply.elapsedMs > 0);
            }
        }
    }
};

VORLIX_TEST_MAIN_CORE(RelayHealthProbeRaceTest)
#include "RelayHealthProbeRaceTest.moc"
