// Following the relay's change stream against the relay peer: a stream
// that keeps dropping is opened again after pauses that double up to a cap
// (a stream that carried a change starts over), a stream the relay refuses
// with 401 or 403 stops the following, nothing opens while signed out, a
// silent connection is replaced while keep-alive lines hold it open, a
// burst of changes makes one more reconciliation, not one each, and leaving
// and coming back within one turn of the loop wakes a pause once.

#include "support/TestMain.h"
#include "support/TestWait.h"

#include <Inbox/InboxLiveUpdates.h>
#include <RelayClientCore/InMemoryRelayUserTokenStore.h>
#include <relay/RelayInboxPeer.h>
#include <relay/RelayPeer.h>

#include <QCoroSignal>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The reconciliation the tests count; it waits for `gate` while held.
struct Reconciler : QObject {
    Q_OBJECT
public:
    int runs = 0;
    bool held = false;
Q_SIGNALS:
    void released();
};

QCoro::Task<> reconcile(QPointer<Reconciler> reconciler)
{
    if (!reconciler)
        co_return;
    ++reconciler->runs;
    if (reconciler->held)
        co_await qCoro(reconciler.data(), &Reconciler::released);
}

} // namespace

class InboxLiveUpdatesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<RelayPeer> m_relay;
    std::unique_ptr<RelayInboxPeer> m_inbox;
    std::shared_ptr<InMemoryRelayUserTokenStore> m_tokens;
    std::unique_ptr<Reconciler> m_reconciler;

    std::unique_ptr<InboxLiveUpdates> follow(InboxLiveUpdates::Options options)
    {
        const QUrl base = m_relay->baseUrl();
        auto tokens = m_tokens;
        QPointer<Reconciler> reconciler(m_reconciler.get());
        return std::make_unique<InboxLiveUpdates>(
            [base, tokens] { return RelayClient(base, RelayClient::Credential::keychain(), nullptr, tokens); },
            [reconciler] { return reconcile(reconciler); }, options);
    }

    static InboxLiveUpdates::Options quick()
    {
        InboxLiveUpdates::Options options;
        options.firstPause = 40ms;
        options.maximumPause = 160ms;
        options.healthyAfter = 1h;
        return options;
    }

private Q_SLOTS:
    void init()
    {
        m_relay = std::make_unique<RelayPeer>();
        QVERIFY(m_relay->start());
        m_inbox = std::make_unique<RelayInboxPeer>(*m_relay);
        m_inbox->setBearerToken("live-token");
        m_tokens = std::make_shared<InMemoryRelayUserTokenStore>(QStringLiteral("live-token"));
        m_reconciler = std::make_unique<Reconciler>();
    }
    void cleanup()
    {
        m_inbox.reset();
        m_relay.reset();
    }

    void aDroppingStreamBacksOffAndAChangeStartsOver()
    {
        auto live = follow(quick());
        QList<qint64> pauses;
        connect(live.get(), &InboxLiveUpdates::stateChanged, this, [&] {
            if (live->state() == InboxLiveUpdates::State::Pausing)
                pauses << qint64(live->currentPause().count());
        });
        live->start();
        for (int drop = 1; drop <= 4; ++drop) {
            QVERIFY(m_inbox->waitForOpenStreams(1));
            m_inbox->dropStreams();
            QTRY_COMPARE(pauses.size(), drop);
        }
        QCOMPARE(pauses, (QList<qint64>{40, 80, 160, 160}));
        // Every end of a stream caught up once.
        QTRY_COMPARE(m_reconciler->runs, 4);
        // A stream that carried a change was healthy: the next pause is the first again.
        QVERIFY(m_inbox->waitForOpenStreams(1));
        QCOMPARE(m_inbox->signalChange(), 1);
        QTRY_COMPARE(m_reconciler->runs, 5);
        m_inbox->finishStreams();
        QTRY_COMPARE(pauses.size(), 5);
        QCOMPARE(pauses.constLast(), 40);
        QVERIFY(m_inbox->waitForStreamRequests(6));
        live->stop();
        QCOMPARE(live->state(), InboxLiveUpdates::State::Stopped);
    }

    void aRefusedStreamStops_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("401") << 401;
        QTest::newRow("403") << 403;
    }
    void aRefusedStreamStops()
    {
        QFETCH(int, status);
        m_inbox->refuseStreams(status);
        auto live = follow(quick());
        live->start();
        QTRY_COMPARE(live->state(), InboxLiveUpdates::State::Refused);
        // Its catch-up let the lists report the refusal; then nothing more.
        QCOMPARE(m_reconciler->runs, 1);
        TestWait::run(int(quick().maximumPause.count()) * 3);
        QCOMPARE(m_inbox->streamRequests(), 1);
        // Signing in again follows anew.
        m_inbox->refuseStreams(0);
        live->accountChanged();
        QVERIFY(m_inbox->waitForOpenStreams(1));
        QCOMPARE(live->state(), InboxLiveUpdates::State::Following);
    }

    void nothingOpensWhileSignedOut()
    {
        m_tokens->clear();
        auto live = follow(quick());
        live->start();
        QCOMPARE(live->state(), InboxLiveUpdates::State::SignedOut);
        QCOMPARE(m_inbox->streamRequests(), 0);
        m_tokens->save(QStringLiteral("live-token"));
        live->accountChanged();
        QVERIFY(m_inbox->waitForOpenStreams(1));
        // Signing out closes the stream and follows no more.
        m_tokens->clear();
        live->accountChanged();
        QTRY_COMPARE(live->state(), InboxLiveUpdates::State::SignedOut);
        QTRY_COMPARE(m_inbox->openStreams(), 0);
    }

    void aSilentConnectionIsReplaced()
    {
        InboxLiveUpdates::Options options = quick();
        options.idleLimit = 1500ms;
        auto live = follow(options);
        // Keep-alive lines hold a quiet stream open.
        m_inbox->setKeepAlive(100);
        live->start();
        QVERIFY(m_inbox->waitForOpenStreams(1));
        TestWait::run(4000);
        QCOMPARE(live->connectionsOpened(), 1);
        // Without them the connection counts as dead and is replaced.
        m_inbox->setKeepAlive(0);
        QTRY_VERIFY_WITH_TIMEOUT(live->connectionsOpened() >= 2, 10000);
    }

    void aBurstOfChangesIsOneMoreReconciliation()
    {
        auto live = follow(quick());
        live->start();
        QVERIFY(m_inbox->waitForOpenStreams(1));
        m_reconciler->held = true;
        QCOMPARE(m_inbox->signalChange(), 1);
        QTRY_COMPARE(m_reconciler->runs, 1);
        for (int i = 0; i < 5; ++i)
            m_inbox->signalChange();
        live->requestReconcile();
        // The burst arrives while the first runs.
        QTRY_COMPARE(live->changesReceived(), 6);
        QVERIFY(live->isReconciling());
        m_reconciler->held = false;
        Q_EMIT m_reconciler->released();
        QTRY_VERIFY(!live->isReconciling());
        QCOMPARE(m_reconciler->runs, 2);
    }

    // The page goes, comes back and goes again before the loop turns, while
    // the follower pauses: both stops wake the same pause. The second wake
    // finds that wait over (it once resumed a coroutine that had ended), and
    // the follower follows again when asked.
    void twoStopsInOneTurnWakeThePauseOnce()
    {
        InboxLiveUpdates::Options options = quick();
        options.firstPause = 1h;
        auto live = follow(options);
        live->start();
        QVERIFY(m_inbox->waitForOpenStreams(1));
        m_inbox->dropStreams();
        QTRY_COMPARE(live->state(), InboxLiveUpdates::State::Pausing);
        live->stop();
        live->start();
        live->stop();
        QTRY_COMPARE(m_inbox->openStreams(), 0);
        QCOMPARE(live->state(), InboxLiveUpdates::State::Stopped);
        live->start();
        QTRY_COMPARE(live->state(), InboxLiveUpdates::State::Following);
        QVERIFY(m_inbox->waitForOpenStreams(1));
    }
};

VORLIX_TEST_MAIN_CORE(InboxLiveUpdatesTest)
#include "InboxLiveUpdatesTest.moc"
