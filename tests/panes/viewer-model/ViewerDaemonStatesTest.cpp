// The state a viewer of this machine shows, against the reference daemon over
// real tmux: the daemon stopping and coming back (reconnecting, daemon not
// running, a restart noticed by its new session id), and the account gate
// before the pane watch (an inconsistent account, an unconfirmed one that is
// asked again every 2 s, one linked to another account).

#include "ViewerModelWorld.h"

#include "support/AsyncWait.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <Panes/PaneListStore.h>
#include <Panes/PaneRosterFeed.h>

#include <QTest>

class ViewerDaemonStatesTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DaemonFixture> m_daemon;
    std::unique_ptr<ViewerModelWorld> m_world;

private slots:
    void init()
    {
        QVERIFY2(QFileInfo::exists(DaemonFixture::binary()), "VORLIX_DAEMON_BIN must name the built vorlix");
        RelayAuthTokenStore::clear();
        QFile::remove(VorlixIdentity::resolveHome() + QStringLiteral("/daemon/relay-link.json"));
        m_daemon = std::make_unique<DaemonFixture>();
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->log()));
        m_world = std::make_unique<ViewerModelWorld>();
    }

    void cleanup()
    {
        m_world.reset();
        m_daemon.reset();
    }

    void daemonStopsAndComesBack()
    {
        const QString pane = ViewerModelWorld::plainPane(QStringLiteral("work"));
        QVERIFY(pane.startsWith('%'));
        auto model = m_world->makeModel();
        QCOMPARE(model->state(), ViewerState::connecting());
        QList<ViewerState> states;
        ViewerModelWorld::recordStates(*model, &states);
        model->start();
        // Signed out without a token: straight to the watch; the first roster selects a pane.
        QTRY_VERIFY_WITH_TIMEOUT(model->state().panesAreKnown() && model->selectedPaneId(), 15000);
        QCOMPARE(model->selectedPaneId(), std::optional(pane));
        // Running while the new shell prints its prompt, then idle.
        QTRY_COMPARE_WITH_TIMEOUT(model->state(), ViewerState::streamingIdle(), 10000);
        QCOMPARE(model->rosterFeed()->localAccount(), LocalAccountFlags{});
        const QString sessionBefore = model->rosterFeed()->daemonGeneration().sessionId().value_or(QString());

        states.clear();
        QVERIFY(m_daemon->stop());
        QTRY_COMPARE_WITH_TIMEOUT(model->state(), ViewerState::daemonNotRunning(), 15000);
        QCOMPARE(states.first(), ViewerState::reconnecting(1));
        // The last roster stays while the daemon is away.
        QCOMPARE(model->paneList()->paneCount(), 1);

        states.clear();
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->log()));
        QTRY_COMPARE_WITH_TIMEOUT(model->state(), ViewerState::streamingIdle(), 20000);
        // The new daemon's session id emptied the roster until its first snapshot.
        QVERIFY(states.contains(ViewerState::reconnecting(1)));
        QVERIFY(states.contains(ViewerState::noPanes()));
        QVERIFY(model->rosterFeed()->daemonGeneration().sessionId() != std::optional(sessionBefore));
        QCOMPARE(model->selectedPaneId(), std::optional(pane));

        model->stop();
        QTRY_COMPARE_WITH_TIMEOUT(model->connection(), ConnectionState::idle(), 5000);
        QCOMPARE(model->state(), ViewerState::connecting());
    }

    void inconsistentAccountShowsSignedOut()
    {
        ViewerModelWorld::plainPane(QStringLiteral("work"));
        m_world->signIn(7);
        m_world->signOutKeepingToken();
        auto model = m_world->makeModel();
        model->start();
        QTRY_COMPARE_WITH_TIMEOUT(model->state(), ViewerState::signedOut(), 5000);
        QVERIFY(model->rosterFeed()->localAccountCorrupt());
        // No watch runs.
        TestWait::run(500);
        QCOMPARE(model->connection(), ConnectionState::idle());
        QCOMPARE(model->paneList()->paneCount(), 0);

        // Signing in checks the account again.
        m_world->signIn(7);
        ViewerModelWorld::linkDaemon(7, true);
        model->accountDidSignIn();
        QTRY_COMPARE_WITH_TIMEOUT(model->state(), ViewerState::streamingIdle(), 15000);
        QVERIFY(!model->rosterFeed()->localAccountCorrupt());
    }

    void unconfirmedAccountIsAskedAgain()
    {
        ViewerModelWorld::plainPane(QStringLiteral("work"));
        m_world->signIn(7);
        ViewerModelWorld::linkDaemon(7, false);
        auto model = m_world->makeModel();
        model->start();
        QTRY_COMPARE_WITH_TIMEOUT(model->state(), ViewerState::localAccountUnreachable(1), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(model->state(), ViewerState::localAccountUnreachable(2), 5000);
        QCOMPARE(model->rosterFeed()->localAccountUnreachableAttempt(), 2);
        QCOMPARE(model->connection(), ConnectionState::idle());

        ViewerModelWorld::linkDaemon(7, true);
        QTRY_COMPARE_WITH_TIMEOUT(model->state(), ViewerState::streamingIdle(), 15000);
        QVERIFY(!model->rosterFeed()->localAccountUnreachable());
        QCOMPARE(model->rosterFeed()->localAccountUnreachableAttempt(), 0);
    }

    void otherAccountKeepsComposedMessage()
    {
        const QString record = TempHome::current()->path(QStringLiteral("mismatch.txt"));
        const QString pane = ViewerModelWorld::recordingAgent(QStringLiteral("agent"), QStringLiteral("claude"), record);
        m_world->signIn(7);
        ViewerModelWorld::linkDaemon(7, true);
        auto model = m_world->makeModel();
        model->start();
        QTRY_COMPARE_WITH_TIMEOUT(model->selectedPaneId(), std::optional(pane), 15000);
        model->stop();

        // The daemon now belongs to account 8: no roster, no watch.
        ViewerModelWorld::linkDaemon(8, true);
        model->start();
        QTRY_COMPARE_WITH_TIMEOUT(model->state(), ViewerState::localAccountMismatch(), 5000);
        QCOMPARE(model->paneList()->paneCount(), 0);
        QVERIFY(!model->canSend());

        // A message is kept, not sent.
        QVERIFY(!AsyncWait::wait(model->sendComposed(QStringLiteral("  for claude  "))));
        QCOMPARE(model->composer()->composerErrorText(),
                 QStringLiteral("This computer is registered to a different account."));
        QCOMPARE(model->composer()->pendingComposerMessage()->text, QStringLiteral("for claude"));
        TestWait::run(300);
        QVERIFY(ViewerModelWorld::recordedLines(record).isEmpty());

        // Back on the app's account, a sign-in restarts the feed, and the kept
        // message reaches its pane once.
        ViewerModelWorld::linkDaemon(7, true);
        model->accountDidSignIn();
        QTRY_COMPARE_WITH_TIMEOUT(ViewerModelWorld::recordedLines(record), QStringList{QStringLiteral("for claude")},
                                  15000);
        // The pane may show the text before the daemon's reply reaches the viewer.
        QTRY_VERIFY_WITH_TIMEOUT(!model->composer()->pendingComposerMessage(), 5000);
        QVERIFY(!m_world->defaults.contains(QString::fromLatin1(PendingComposerStorage::defaultKey)));
        TestWait::run(500);
        QCOMPARE(ViewerModelWorld::recordedLines(record).size(), 1);
    }
};

VORLIX_TEST_MAIN_GUI(ViewerDaemonStatesTest)
#include "ViewerDaemonStatesTest.moc"
