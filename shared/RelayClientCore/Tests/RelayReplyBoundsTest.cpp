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
#include <relay/RelayDevicePeer.h>
#include <relay/RelayPeerThread.h>

namespace {

// Sized for a loaded two-core machine: the GUI thread still takes the reply's
// bytes from the network layer; parsing it there stalled it for seconds.
constexpr qint64 kWorstStallMs = 500;

} // namespace

class RelayReplyBoundsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<RelayPeerThread> m_relay;

    RelayClient client() const
    {
        return RelayClient(m_relay->baseUrl(), RelayClient::Credential::withToken(QStringLiteral("tok")), nullptr,
                           std::make_shared<InMemoryRelayUserTokenStore>(),
                           std::make_shared<InMemoryRelayDeviceIDStore>(QStringLiteral("device-1")));
    }

private Q_SLOTS:
    // The peer sends on a thread of its own: what the probe measures is the client.
    void init() { m_relay = std::make_unique<RelayPeerThread>(); }
    void cleanup() { m_relay.reset(); }

    void aLargePendingPollIsReadOffTheGuiThread()
    {
        int count = 0;
        const QByteArray body = RelayDevicePeer::pendingReplyOfSize(12 * 1024 * 1024, &count);  // under the cap
        m_relay->peer().on("GET", "/api/devices/pending", RelayPeerReply::jsonText(200, body));
        QVERIFY(m_relay->start());
        GuiStallProbe probe;
        const auto pending = AsyncWait::wait(client().fetchPendingDeviceApprovals(), std::chrono::seconds(120));
        probe.finish();
        qInfo("worst GUI wait %lld ms", probe.worstDelayMs());
        QCOMPARE(pending.size(), count);
        QCOMPARE(pending.last().requestId, QStringLiteral("r%1").arg(count - 1));
        QVERIFY2(!probe.stalledPast(kWorstStallMs),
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
        const QByteArray body = download ? QByteArray(bytes, 'x') : RelayDevicePeer::pendingReplyOfSize(bytes, nullptr);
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
        QVERIFY2(!probe.stalledPast(kWorstStallMs),
                 qPrintable(QStringLiteral("GUI stall %1 ms").arg(probe.worstDelayMs())));
    }
};

VORLIX_TEST_MAIN_CORE(RelayReplyBoundsTest)
#include "RelayReplyBoundsTest.moc"
