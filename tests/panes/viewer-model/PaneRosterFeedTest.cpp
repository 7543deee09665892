// One viewer's roster feed alone. Another machine's, with the relay peer: it
// keeps the connection counted up through failures, the last roster it
// delivered while the machine is away, and a refused account token, which
// ends it until the next restart. This machine's: an app signed out while a
// token is stored ends it at the account gate as inconsistent, again after
// every restart, which starts from clear account flags.

#include "ViewerModelWorld.h"

#include "support/TestMain.h"
#include "support/TestWait.h"

#include <Panes/PaneRosterFeed.h>
#include <TerminalViewerCore/RelayPaneSource.h>

#include <relay/RelayPanePeer.h>
#include <relay/RelayPeer.h>

#include <QTest>

namespace {

// Runs PaneRosterFeed along its two paths: polling a relay peer after restart(true), and the local
// account check after restart(false). Lambdas supply the account state, and the control-plane
// client has no daemon behind it. The relay test changes what the peer answers while the feed runs
// and waits for the feed's state to follow; the local test reads the outcome straight after each
// restart. Before each test init() scripts a new two-pane roster on the shared peer, and cleanup()
// takes it away.
std::shared_ptr<ControlPlaneClient> clientWithoutDaemon()
{
    return std::make_shared<ControlPlaneClient>(TempHome::current()->path(QStringLiteral("no-daemon.sock")),
                                                std::nullopt, ControlPlaneClient::kStandardRequestTimeout);
}

} // namespace

class PaneRosterFeedTest : public QObject {
    Q_OBJECT

private:
    RelayPeer m_relay;
    std::unique_ptr<RelayPanePeer> m_panes;

private slots:
    void initTestCase() { QVERIFY(m_relay.start()); }

    void init()
    {
        m_panes = std::make_unique<RelayPanePeer>(m_relay);
        m_panes->setBearerToken(QByteArray("token"));
        // relayRoster() takes one agent kind for its whole id list, so the codex pane comes from a
        // second roster and its entry is appended to the first. With two kinds, a lookup by pane
        // id can be told from one that returns whichever kind comes first.
        nlohmann::json roster = ViewerModelWorld::relayRoster({QStringLiteral("%1")}, QStringLiteral("claude"));
        roster.push_back(ViewerModelWorld::relayRoster({QStringLiteral("%2")}, QStringLiteral("codex")).at(0));
        m_panes->setRoster(kShownStudioId, roster);
    }

    void cleanup()
    {
        // Cleared while the pane peer still exists, so that its routes do not outlive it on the
        // shared relay.
        m_relay.clearRoutes();
        m_panes.reset();
    }

    void otherMachineFeedKeepsWhatItLearned()
    {
        const auto source = std::make_shared<RelayPaneSource>(
            m_relay.baseUrl(), ActiveRemoteTarget{kShownStudioId, QStringLiteral("Studio")},
            [] { return std::optional(QStringLiteral("token")); });
        PaneRosterFeed feed(clientWithoutDaemon(), PaneRosterFeed::Account{[] { return true; }, [] { return 7; },
                                                                           [] { return true; }},
                            [source] { return source; });
        // Set before the restart, so that the first wait of the polling already uses it.
        feed.setSleeper(&quickPoll);
        QList<ConnectionState> states;
        // A repeat of the same state is skipped, so the list holds transitions and does not depend
        // on how many polls succeed in between.
        connect(&feed, &PaneRosterFeed::remoteConnectionChanged, this, [&] {
            if (states.isEmpty() || !(states.last() == feed.remoteConnection()))
                states << feed.remoteConnection();
        });
        int rosters = 0;
        connect(&feed, &PaneRosterFeed::rosterReceived, this, [&] { ++rosters; });

        QCOMPARE(feed.remoteConnection(), ConnectionState::idle());
        feed.restart(true);
        QCOMPARE(feed.remoteConnection(), ConnectionState::connecting());
        QTRY_VERIFY_WITH_TIMEOUT(rosters > 0, 5000);
        QCOMPARE(feed.lastKnownAgentKind(QStringLiteral("%2")), std::optional(QStringLiteral("codex")));
        // An id that was not in the roster gives no kind, rather than an empty one.
        QCOMPARE(feed.lastKnownAgentKind(QStringLiteral("%9")), std::nullopt);

        m_panes->setOffline(kShownStudioId, QStringLiteral("asleep"));
        QTRY_COMPARE_WITH_TIMEOUT(feed.remoteConnection(), ConnectionState::unavailable(), 5000);
        // connecting() is missing although restart() has set it: the list is filled by the signal,
        // which does not report that state here. The failures then count 1 and 2 before the state
        // turns to unavailable().
        QCOMPARE(states, (QList<ConnectionState>{ConnectionState::connected(), ConnectionState::reconnecting(1),
                                                 ConnectionState::reconnecting(2), ConnectionState::unavailable()}));
        QCOMPARE(feed.lastKnownAgentKind(QStringLiteral("%2")), std::optional(QStringLiteral("codex")));

        // A refused token ends the feed until it is restarted.
        m_panes->setOnline(kShownStudioId);
        // The source goes on sending "token", which the peer no longer accepts. The machine is set
        // online first, so that the answer is a refusal and not another offline failure.
        m_panes->setBearerToken(QByteArray("someone-else"));
        QTRY_VERIFY_WITH_TIMEOUT(feed.isRemoteSignedOut(), 5000);
        QVERIFY(!feed.isRunning());
        // A feed still polling would raise this count during the wait below; isRunning() alone
        // would not show that the requests have stopped.
        const int requests = m_relay.count("GET", "/api/panes");
        TestWait::run(300);
        QCOMPARE(m_relay.count("GET", "/api/panes"), requests);

        m_panes->setBearerToken(QByteArray("token"));
        feed.restart(true);
        QVERIFY(!feed.isRemoteSignedOut());
        // The restart begins at connecting() again and carries over no reconnect count.
        QCOMPARE(feed.remoteConnection(), ConnectionState::connecting());
        QTRY_COMPARE_WITH_TIMEOUT(feed.remoteConnection(), ConnectionState::connected(), 5000);

        // Another machine's panes are not this roster's.
        feed.cancel();
        // The feed is cancelled first, so that a running poll cannot fill the roster again after
        // it is forgotten.
        feed.forgetRoster();
        QCOMPARE(feed.lastKnownAgentKind(QStringLiteral("%2")), std::nullopt);
    }

    void inconsistentAccountEndsThisMachineFeed()
    {
        // The app reports signed out and has no account id, yet a token is stored: this is the
        // contradiction that the account gate has to catch.
        PaneRosterFeed feed(clientWithoutDaemon(), PaneRosterFeed::Account{[] { return false; },
                                                                           [] { return std::optional<int64_t>(); },
                                                                           [] { return true; }},
                            {});
        QList<LocalAccountFlags> published;
        connect(&feed, &PaneRosterFeed::localAccountChanged, this, [&] { published << feed.localAccount(); });
        int checks = 0;
        connect(&feed, &PaneRosterFeed::accountChecked, this, [&] { ++checks; });

        feed.restart(false);
        // No event loop runs between the restart and these checks, so the gate must have ended the
        // feed before restart() returned.
        QVERIFY(feed.localAccountCorrupt());
        QVERIFY(!feed.isRunning());
        QCOMPARE(checks, 1);

        feed.restart(false);
        QVERIFY(feed.localAccountCorrupt());
        QCOMPARE(checks, 2);
        // Two restarts publish three values. The first finds the flags already clear and publishes
        // just corrupt; the second publishes the cleared flags and then corrupt again.
        QCOMPARE(published, (QList<LocalAccountFlags>{LocalAccountFlags{.corrupt = true}, LocalAccountFlags{},
                                                      LocalAccountFlags{.corrupt = true}}));
    }
};

VORLIX_TEST_MAIN_GUI(PaneRosterFeedTest)
#include "PaneRosterFeedTest.moc"
