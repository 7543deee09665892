// Relay replies of the sizes a hostile or broken relay can send: a large
// pending-approvals poll is read off the GUI thread (the thread serves its
// events on time) and nothing of it is lost; a reply past its kind's cap is
// not read and the call fails with a clear error; a download has a cap of
// its own.

#include "RelayTestSupport.h"
#include "support/AsyncWait.h"
#include "support/GuiStallProbe.h"
#include "support/TestMain.h"

#include <RelayClientCore/InMemoryRelayDeviceIDStore.h>
#include <RelayClientCore/InMemoryRelayUserTokenStore.h>
#include <RelayClientCore/RelayClient.h>
#include <RelayClientCore/RelayFileDownload.h>
#include <RelayClientCore/ReplyBodyCap.h>
#include <relay/RelayPeer.h>

#include <QThread>

namespace {

// Sized for a loaded two-core machine: the GUI thread still takes the reply's
// bytes from the network layer; parsing it there stalled it for seconds.
constexpr qint64 kWorstStallMs = 500;

// A pending-approvals reply of `count` requests, each about 300 bytes.
QByteArray pendingReply(int count)
{
    QByteArray body = R"({"pending":[)";
    body.reserve(qsizetype(count) * 320);
    for (int i = 0; i < count; ++i) {
        if (i)
            body += ',';
        body += R"({"requestId":"r)" + QByteArray::number(i)
            + R"(","deviceId":"d1","fingerprint":"f","platform":"ios","deviceName":"Phone of someone with a long name",)"
              R"("appVersion":"1.0","requestedAt":500,"ip":"1.2.3.4","ipLocation":"Somewhere far away",)"
              R"("priorStatus":"first_seen","requestCount":1})";
    }
    return body + "]}";
}

// The relay peer on a thread of its own, so what the probe measures is the
// client's work on the GUI thread, not the peer's sending. Routes are set
// before it starts.
class PeerThread {
public:
    PeerThread() = default;
    ~PeerThread()
    {
        if (m_thread.isRunning())
            QMetaObject::invokeMethod(m_peer.get(), [this] { m_peer.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    RelayPeer &peer() { return *m_peer; }
    bool start()
    {
        m_peer->moveToThread(&m_thread);
        m_thread.start();
        bool started = false;
        QMetaObject::invokeMethod(
            m_peer.get(), [&] { started = m_peer->start(); }, Qt::BlockingQueuedConnection);
        m_url = m_peer->baseUrl();
        return started;
    }
    QUrl url() const { return m_url; }

private:
    QThread m_thread;
    std::unique_ptr<RelayPeer> m_peer = std::make_unique<RelayPeer>();
    QUrl m_url;
};

} // namespace

class RelayReplyBoundsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PeerThread> m_relay;

    RelayClient client() const
    {
        return RelayClient(m_relay->url(), RelayClient::Credential::withToken(QStringLiteral("tok")), nullptr,
                           std::make_shared<InMemoryRelayUserTokenStore>(),
                           std::make_shared<InMemoryRelayDeviceIDStore>(QStringLiteral("device-1")));
    }

private Q_SLOTS:
    void init() { m_relay = std::make_unique<PeerThread>(); }
    void cleanup() { m_relay.reset(); }

    void aLargePendingPollIsReadOffTheGuiThread()
    {
        constexpr int count = 45000;  // about 12 MB, under the cap
        const QByteArray body = pendingReply(count);
        QVERIFY2(body.size() > 10 * 1024 * 1024 && body.size() < ReplyBodyCap::jsonReply,
                 qPrintable(QString::number(body.size())));
        m_relay->peer().on("GET", "/api/devices/pending", RelayPeerReply::jsonText(200, body));
        QVERIFY(m_relay->start());
        GuiStallProbe probe;
        const auto pending = AsyncWait::wait(client().fetchPendingDeviceApprovals(), std::chrono::seconds(120));
        probe.finish();
        qInfo("worst GUI wait %lld ms", probe.worstDelayMs());
        QCOMPARE(pending.size(), count);
        QCOMPARE(pending.last().requestId, QStringLiteral("r%1").arg(count - 1));
        QVERIFY2(probe.worstDelayMs() < kWorstStallMs,
                 qPrintable(QStringLiteral("GUI stall %1 ms").arg(probe.worstDelayMs())));
    }

    void aReplyPastItsCapIsNotRead_data()
    {
        QTest::addColumn<bool>("download");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("error");  // empty: read whole
        constexpr qint64 MiB = 1024 * 1024;
        QTest::newRow("a JSON reply past its cap") << false << 20 * MiB << QStringLiteral("the reply is larger than 16 MB");
        QTest::newRow("a download under its cap") << true << 20 * MiB << QString();
        QTest::newRow("a download past its cap") << true << 65 * MiB << QStringLiteral("the reply is larger than 64 MB");
    }
    void aReplyPastItsCapIsNotRead()
    {
        QFETCH(bool, download);
        QFETCH(qint64, bytes);
        QFETCH(QString, error);
        const QByteArray body = download ? QByteArray(bytes, 'x') : pendingReply(int(bytes / 300));
        m_relay->peer().on("GET", "/api/devices/pending", RelayPeerReply::jsonText(200, body));
        m_relay->peer().on("GET", "/api/files/*", RelayPeerReply::bytes(200, body));
        QVERIFY(m_relay->start());
        GuiStallProbe probe;
        std::optional<QString> failure;
        std::exception_ptr other;
        qint64 read = -1;
        const auto settle = [&](const auto &out, auto size) {
            QVERIFY(waitForTask(out, 120000));
            if (const auto decoding = out->template errorAs<RelayDecodingError>())
                failure = decoding->description();
            else if (out->error)
                other = out->error;
            else
                read = size(*out->value);
        };
        if (download)
            settle(startTask(client().downloadFile(QStringLiteral("token"))),
                   [](const RelayFileDownload &file) { return qint64(file.data.size()); });
        else
            settle(startTask(client().fetchPendingDeviceApprovals()),
                   [](const QList<DeviceApprovalPendingRequest> &list) { return qint64(list.size()); });
        probe.finish();
        qInfo("worst GUI wait %lld ms", probe.worstDelayMs());
        QVERIFY(!other);
        if (error.isEmpty()) {
            QVERIFY(!failure);
            QCOMPARE(read, bytes);
            return;
        }
        QCOMPARE(failure.value_or(QString()), error);
        // Dropped as soon as it passed its cap: the GUI thread never held it whole.
        QVERIFY2(probe.worstDelayMs() < kWorstStallMs,
                 qPrintable(QStringLiteral("GUI stall %1 ms").arg(probe.worstDelayMs())));
    }
};

VORLIX_TEST_MAIN_CORE(RelayReplyBoundsTest)
#include "RelayReplyBoundsTest.moc"
