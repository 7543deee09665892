// Which pane a viewer shows, with another machine's rosters from the relay
// peer: keyboard selection and remembering, focus requests, the remembered pane
// on return, a selection that outlives its pane, switching machines; a
// floating panel's viewer going on whatever the main window does; and the
// attachment transfer record with its generations and the inputs that take
// attachment paths.

#include "ViewerModelWorld.h"

#include "support/TestMain.h"
#include "support/TestWait.h"

#include <Panes/CanvasCommandBus.h>
#include <Panes/PaneAwaitingStore.h>
#include <Panes/PaneListStore.h>
#include <Panes/PaneRosterFeed.h>
#include <Panes/TerminalFocusBus.h>
#include <TerminalViewerCore/RelayPaneSource.h>

#include <relay/RelayPanePeer.h>
#include <relay/RelayPeer.h>

#include <nlohmann/json.hpp>

#include <QTest>

// Drives a real viewer model against a local relay peer that serves rosters and pane text for
// numbered machines. A test sets a roster, selects a machine and starts the model, then waits for
// the model's own polling to bring the result in, which is why most first checks are timed waits
// on canSend(). The relay is shared by the tests, while the pane peer, the world and the signed-in
// account are made anew for each one.
class ViewerSelectionTest : public QObject {
    Q_OBJECT

private:
    // Started once in initTestCase and kept for the whole run. Routes left on it would reach the
    // next test, so cleanup() clears them.
    RelayPeer m_relay;
    // Built on m_relay for each test and used by setRoster(), so it exists just between init() and
    // cleanup().
    std::unique_ptr<RelayPanePeer> m_panes;
    std::unique_ptr<ViewerModelWorld> m_world;

    // Replaces the roster of one machine and gives each listed pane its own text, so pane %2 shows
    // "text of %2". Calling it again during a test is how panes end and come back. The panes are
    // listed as running codex, which the agent kind checks rely on.
    void setRoster(int64_t daemonId, const QStringList &ids)
    {
        m_panes->setRoster(daemonId, ViewerModelWorld::relayRoster(ids, QStringLiteral("codex")));
        for (const QString &id : ids)
            m_panes->setContent(daemonId, id, QStringLiteral("text of %1\n").arg(id));
    }

    // Returns a model that is not started yet, so a test can connect its signals first. The roster
    // feed gets quickPoll as its sleeper before the first poll. The caller owns the model, and as
    // a local variable it is gone before cleanup() takes the world away.
    std::unique_ptr<TerminalViewerModel> viewer(TerminalViewerModel::Host host = TerminalViewerModel::Host::LiveTerminal)
    {
        auto model = m_world->makeModel(host);
        model->rosterFeed()->setSleeper(&quickPoll);
        return model;
    }

    // Compares the order as well as the ids. The list is the model's ordered one, which can differ
    // from the order given to setRoster().
    static bool rosterIs(const TerminalViewerModel &model, const QStringList &ids)
    {
        return model.paneList()->orderedPaneIds() == ids;
    }

private slots:
    // Runs once before the tests. If the relay does not start, Qt Test skips the test functions,
    // so they do not each run into their timeouts.
    void initTestCase()
    {
        AccountTestSupport::useBuiltInBases();
        QVERIFY(m_relay.start());
    }

    // The order matters. Signing in comes before the token is read, so that the peer expects the
    // same token the model will send. The endpoint and the roster are in place before the machine
    // is selected, so the first connection already finds both.
    void init()
    {
        m_panes = std::make_unique<RelayPanePeer>(m_relay);
        m_world = std::make_unique<ViewerModelWorld>();
        m_world->signIn(7);
        m_panes->setBearerToken(RelayAuthTokenStore::read()->toUtf8());
        // The remembered pane is kept in the defaults under this key. Removing it makes the first
        // automatic choice depend on the roster alone.
        m_world->defaults.remove(QString::fromLatin1(TerminalViewerModel::persistedSelectionKey));
        m_world->relaySettings.setEndpoint(RelayEndpoint::custom(m_relay.baseUrl().toString()));
        setRoster(42, {QStringLiteral("%1"), QStringLiteral("%2"), QStringLiteral("%3")});
        m_world->machines.select(MachineTarget::remote(42, QStringLiteral("Studio")));
    }

    // The world goes first, while the relay it was pointed at still has its routes. The routes are
    // then cleared before the pane peer that was built on the relay is destroyed.
    void cleanup()
    {
        m_world.reset();
        m_relay.clearRoutes();
        m_panes.reset();
    }

    void keysFocusRequestsAndTheRememberedPane()
    {
        auto model = viewer();
        QStringList opened;
        // Keeps the pane and the reason together in one string, so a single list comparison below
        // checks the order, the targets and the reasons of the openings.
        connect(model.get(), &TerminalViewerModel::paneOpened, this,
                [&](const QString &pane, const QString &reason) { opened << pane + QLatin1Char(' ') + reason; });
        int switches = 0;
        // The comparison gives a bool that is added as 0 or 1, so other canvas actions do not
        // count.
        connect(model->canvas(), &CanvasCommandBus::actionPerformed, this,
                [&](CanvasCommandBus::Action action) { switches += action == CanvasCommandBus::Action::PaneSwitched; });
        model->start();
        // This wait covers the first roster and the automatic selection that follows it, so the
        // checks below can compare at once.
        QTRY_VERIFY_WITH_TIMEOUT(model->canSend(), 5000);
        // The first pane, not remembered and not sampled.
        QCOMPARE(model->selectedPaneId(), std::optional(QStringLiteral("%1")));
        QCOMPARE(model->persistedSelectedPaneId(), std::nullopt);
        QVERIFY(opened.isEmpty());
        QCOMPARE(model->selectedPaneLabelText(), QStringLiteral("title %1"));
        QCOMPARE(model->selectedPaneAgentKind(), PaneAgentKind::Codex);

        // Positions count from 1, as number keys do. With three panes, 0 and 4 lie outside the
        // range and leave the selection alone; 2 picks %2.
        model->selectByIndex(0);
        model->selectByIndex(4);
        QCOMPARE(model->selectedPaneId(), std::optional(QStringLiteral("%1")));
        model->selectByIndex(2);
        QCOMPARE(model->persistedSelectedPaneId(), std::optional(QStringLiteral("%2")));
        // From %2 one step forward gives %3. The next step passes the end and wraps to %1, and a
        // step back from there wraps to %3 again.
        model->selectRelative(+1);
        QCOMPARE(model->selectedPaneId(), std::optional(QStringLiteral("%3")));
        model->selectRelative(+1);
        QCOMPARE(model->selectedPaneId(), std::optional(QStringLiteral("%1")));
        model->selectRelative(-1);
        QCOMPARE(model->selectedPaneId(), std::optional(QStringLiteral("%3")));
        QCOMPARE(model->persistedSelectedPaneId(), std::optional(QStringLiteral("%3")));
        // Four openings for four real moves: the two positions out of range added none, and
        // neither did the automatic choice at the start.
        QCOMPARE(opened, (QStringList{"%2 user_open", "%3 user_open", "%1 user_open", "%3 user_open"}));

        // Focus requests: acted on every time, never remembered.
        TerminalFocusBus bus;
        QStringList requested;
        connect(&bus, &TerminalFocusBus::focusRequested, this, [&](const QString &pane) { requested << pane; });
        bus.request(QStringLiteral("%2"));
        // Taking a request both selects the pane and empties the bus, so the same request cannot
        // be acted on twice.
        QVERIFY(model->takeFocusRequest(&bus));
        QCOMPARE(model->selectedPaneId(), std::optional(QStringLiteral("%2")));
        QCOMPARE(bus.requestedPaneIdText(), QString());
        bus.request(QStringLiteral("%2"));
        // The token goes up with every request, which lets a second request for the same pane be
        // told apart from the first although the id is unchanged.
        QCOMPARE(bus.token(), 2);
        QVERIFY(model->takeFocusRequest(&bus));
        // The request was taken on the line before, so there is nothing left to act on and the
        // answer is false.
        QVERIFY(!model->takeFocusRequest(&bus));
        QCOMPARE(requested, (QStringList{"%2", "%2"}));
        // The focus requests moved the viewer to %2, but the remembered pane is still %3 from the
        // keyboard. The return below depends on this difference.
        QCOMPARE(model->persistedSelectedPaneId(), std::optional(QStringLiteral("%3")));
        QCOMPARE(opened.last(), QStringLiteral("%2 surface_created"));

        // Returning to the surface brings the remembered pane back, once.
        model->restoreRememberedSelectionOnReturn();
        QCOMPARE(model->selectedPaneId(), std::optional(QStringLiteral("%3")));
        const int switchesBefore = switches;
        // The remembered pane is already shown, so the second call must not announce a switch. The
        // count is taken after the first call, which did switch.
        model->restoreRememberedSelectionOnReturn();
        QCOMPARE(switches, switchesBefore);

        // Selecting the pane already shown neither resets the canvas nor forgets the last update.
        QTRY_VERIFY_WITH_TIMEOUT(model->transcript()->lastUpdateTime(), 5000);
        // An update time has to exist before this call; otherwise the check after it could not
        // tell a time that was kept from one that had not arrived.
        model->select(QStringLiteral("%3"), true);
        QCOMPARE(switches, switchesBefore);
        QVERIFY(model->transcript()->lastUpdateTime());
        model->stop();
    }

    // A selection is held by id, not by the roster. When its pane disappears the viewer says that
    // the pane ended and does not jump to a neighbour, and when the id is listed again the viewer
    // carries on without a switch.
    void selectionOutlivesItsPane()
    {
        auto model = viewer();
        model->start();
        QTRY_VERIFY_WITH_TIMEOUT(model->canSend(), 5000);
        model->select(QStringLiteral("%2"), true);
        model->recordSentMessage(QStringLiteral("%2"), QStringLiteral("hello"));
        model->recordSentMessage(QStringLiteral("%3"), QStringLiteral("there"));
        int switches = 0;
        // Connected after the deliberate selection of %2, so that one is not counted. The 0
        // expected at the end covers both the loss of the pane and its return.
        connect(model->canvas(), &CanvasCommandBus::actionPerformed, this,
                [&](CanvasCommandBus::Action action) { switches += action == CanvasCommandBus::Action::PaneSwitched; });

        // Taken while %2 is still listed. Checking that it is not empty matters, since two empty
        // labels would also compare equal later.
        const std::optional<QString> label = model->selectedPaneLabel();
        QVERIFY(label && !label->isEmpty());
        setRoster(42, {QStringLiteral("%1"), QStringLiteral("%3")});
        QTRY_COMPARE_WITH_TIMEOUT(model->state(), ViewerState::paneEnded(), 5000);
        QCOMPARE(model->selectedPaneId(), std::optional(QStringLiteral("%2")));
        QVERIFY(!model->canSend());
        // The ended pane is still named as it was listed, and what it ran.
        QCOMPARE(model->selectedPaneLabel(), label);
        QCOMPARE(model->selectedPaneAgentKind(), PaneAgentKind::Codex);
        // The history follows the roster and not the selection: %2 loses its messages once it is
        // unlisted, although it is still selected, while %3 keeps its own.
        QVERIFY(model->sentHistory(QStringLiteral("%2")).isEmpty());
        QCOMPARE(model->sentHistory(QStringLiteral("%3")), QStringList{QStringLiteral("there")});

        // %2 comes back and %3 leaves in the same update. The selection did not move, so sending
        // works again as soon as the new roster arrives.
        setRoster(42, {QStringLiteral("%1"), QStringLiteral("%2")});
        QTRY_VERIFY_WITH_TIMEOUT(model->canSend(), 5000);
        QCOMPARE(model->selectedPaneId(), std::optional(QStringLiteral("%2")));
        QCOMPARE(switches, 0);
        model->stop();
    }

    void switchingMachines()
    {
        // Listed as %7 then %2, while the model is expected to give %2 then %7. This shows that
        // the order comes from the model and not from the relay's reply.
        setRoster(43, {QStringLiteral("%7"), QStringLiteral("%2")});
        setRoster(44, {QStringLiteral("%5")});
        auto model = viewer();
        model->start();
        QTRY_VERIFY_WITH_TIMEOUT(model->canSend(), 5000);
        // A remote machine is polled less often than this one: 1.0 and 3.0 here, against 0.35 and
        // 2.0 once the local machine is selected further down.
        QCOMPARE(model->content()->runningInterval(), 1.0);
        QCOMPARE(model->content()->idleInterval(), 3.0);
        model->select(QStringLiteral("%2"), true);

        // The other machine has the remembered pane: it is shown, not stored again.
        m_world->machines.select(MachineTarget::remote(43, QStringLiteral("Laptop")));
        QTRY_COMPARE_WITH_TIMEOUT(model->remoteDaemonId(), std::optional<int64_t>(43), 2000);
        // Both conditions are needed. canSend() alone could still be true from the previous
        // machine, so the new roster has to be there in the same moment.
        QTRY_VERIFY_WITH_TIMEOUT(rosterIs(*model, {QStringLiteral("%2"), QStringLiteral("%7")}) && model->canSend(), 5000);
        QCOMPARE(model->selectedPaneId(), std::optional(QStringLiteral("%2")));
        QTRY_VERIFY_WITH_TIMEOUT(model->content()->lines().contains(QStringLiteral("text of %2")), 5000);
        // Machines 42 and 43 both have a pane %2 with the same text, so the text does not prove
        // where it came from. The daemon id in the latest snapshot request does.
        QCOMPARE(m_relay.requests("GET", "/api/pane/snapshot").last().queryValue(QStringLiteral("daemonId")),
                 QStringLiteral("43"));

        // One without it: its first pane, and the remembered pane stays.
        m_world->machines.select(MachineTarget::remote(44, QStringLiteral("Server")));
        QTRY_VERIFY_WITH_TIMEOUT(rosterIs(*model, {QStringLiteral("%5")}) && model->canSend(), 5000);
        QCOMPARE(model->selectedPaneId(), std::optional(QStringLiteral("%5")));
        // %5 was chosen by the viewer because %2 is missing on this machine. Such a fallback is
        // shown but not stored, so %2 is still there to return to.
        QCOMPARE(model->persistedSelectedPaneId(), std::optional(QStringLiteral("%2")));

        // The same machine under a new name changes nothing.
        m_world->machines.select(MachineTarget::remote(44, QStringLiteral("Renamed")));
        // A plain wait, because the test is for something not happening. A timed check would pass
        // at once, before the change of name had had time to arrive.
        TestWait::run(100);
        QCOMPARE(model->remoteMachineNameText(), QStringLiteral("Server"));
        QCOMPARE(model->selectedPaneId(), std::optional(QStringLiteral("%5")));

        // Switching while stopped sends nothing until the next start.
        model->stop();
        // Cleared after the stop, so requests from the running model do not count in the zero
        // expected below.
        m_relay.clearRequests();
        m_world->machines.select(MachineTarget::remote(42, QStringLiteral("Studio")));
        // The stopped model still follows the chosen machine; what it holds back is the traffic.
        // Waiting for the new id first shows that the switch had arrived before the quiet period
        // is measured.
        QTRY_COMPARE_WITH_TIMEOUT(model->remoteDaemonId(), std::optional<int64_t>(42), 2000);
        TestWait::run(300);
        QCOMPARE(m_relay.requests().size(), 0);

        // A custom relay in plain http to another host is not used: the account token stays home.
        m_world->relaySettings.setEndpoint(RelayEndpoint::custom(QStringLiteral("http://relay.example.com/")));
        // Going through the local machine first checks the local polling intervals, and makes the
        // next selection a real change that sets up a remote source under the new endpoint.
        m_world->machines.selectThisMac();
        QTRY_VERIFY_WITH_TIMEOUT(!model->isRemote(), 2000);
        QCOMPARE(model->content()->runningInterval(), 0.35);
        QCOMPARE(model->content()->idleInterval(), 2.0);
        // Machine 45 has no roster, and needs none: the model is stopped and the check is about
        // the address its source was given.
        m_world->machines.select(MachineTarget::remote(45, QStringLiteral("Far")));
        QTRY_VERIFY_WITH_TIMEOUT(model->isRemote(), 2000);
        // The custom address is passed over and the source falls back to the built-in global base.
        QCOMPARE(model->remoteSource()->baseURL(), QUrl(AccountTestSupport::globalBase));
    }

    // A floating panel's viewer runs while its own panel is shown, whatever
    // the main window does, and polls no other pane for prompts. (The Live
    // Terminal's viewer follows the main window: ViewerFollowsWindowTest, in
    // the app's own composition.)
    void aFloatingPanelIgnoresTheMainWindow()
    {
        auto panel = viewer(TerminalViewerModel::Host::FloatingPanel);
        // A panel selects its pane once its machine is known (a turn after it was made).
        QTRY_VERIFY_WITH_TIMEOUT(panel->isRemote(), 1000);
        // With false the choice is shown but not remembered, unlike the selections with true in
        // the other tests.
        panel->select(QStringLiteral("%3"), false);
        panel->start();
        QVERIFY(!panel->paneAwaiting()->isPolling());

        // Hiding the main window must leave the panel started, and the wait below shows that its
        // content still arrives with that window hidden.
        panel->setWindowVisibleForRendering(false);
        QVERIFY(panel->isStarted());
        // The panel's content goes on.
        QTRY_VERIFY_WITH_TIMEOUT(panel->content()->lines().contains(QStringLiteral("text of %3")), 5000);
        panel->stop();
    }

    // Two parts share one running model. The first follows overlapping transfers, where the id
    // from beginAttachmentTransfer() decides whether a later call may touch the record. The second
    // checks which registered input receives a path.
    void transferRecordsAndInputs()
    {
        auto model = viewer();
        model->start();
        QTRY_VERIFY_WITH_TIMEOUT(model->canSend(), 5000);

        const QUuid older = model->beginAttachmentTransfer(QStringLiteral("old.png"));
        // The second transfer takes over the visible record. The first id stays usable in calls
        // but no longer owns what is shown.
        const QUuid newer = model->beginAttachmentTransfer(QStringLiteral("new.png"));
        // Progress for the older id is dropped: the upload progress stays at 0.0 and the record's
        // fraction stays unset, instead of jumping to 0.5 under the newer file's name.
        model->updateLocalUploadProgress(0.5, older);
        QCOMPARE(model->attachments()->localUploadProgress(), std::optional(0.0));
        QCOMPARE(model->attachments()->attachmentTransfer()->fraction, std::nullopt);
        model->updateLocalUploadProgress(0.3, newer);
        QCOMPARE(model->attachments()->attachmentTransfer()->fraction, std::optional(0.3));
        // A late failure is still told to the user in the composer, but the record goes on
        // describing new.png in its copying phase.
        model->failAttachmentTransfer(older, QStringLiteral("old failed"));
        QCOMPARE(model->composer()->composerErrorText(), QStringLiteral("old failed"));
        QCOMPARE(model->attachments()->attachmentTransfer()->phase, AttachmentTransfer::Phase::Copying);
        QCOMPARE(model->attachments()->attachmentTransfer()->name, QStringLiteral("new.png"));

        // Ending the upload completes the record with a fraction of 1.0 and clears the separate
        // upload progress. The finished record then stays for a short while.
        model->endLocalUpload(newer);
        QCOMPARE(model->attachments()->attachmentTransfer()->phase, AttachmentTransfer::Phase::Attached);
        QCOMPARE(model->attachments()->attachmentTransfer()->fraction, std::optional(1.0));
        QCOMPARE(model->attachments()->localUploadProgress(), std::nullopt);
        // A transfer begun within the 1.5 s keeps its own record.
        TestWait::run(500);
        model->beginAttachmentTransfer(QStringLiteral("next.png"));
        // 500 ms and 1300 ms add up to 1.8 s since new.png was attached, past its 1.5 s, while
        // next.png is just 1.3 s old. The removal due for the old record must therefore have left
        // the new one alone.
        TestWait::run(1300);
        QCOMPARE(model->attachments()->attachmentTransfer()->name, QStringLiteral("next.png"));

        // Paths go to an input of the selected pane, of the kind chat mode asks for.
        QStringList composer;
        QStringList terminal;
        // With nullopt as its pane the input is not tied to a particular one. The callback's true
        // reports that the text was taken.
        model->registerAttachmentInput(QUuid::createUuid(),
                                       {AttachmentInput::Kind::Terminal, std::nullopt,
                                        [&](const QString &text) { terminal << text; return true; }});
        const QString pane = model->selectedPaneIdText();
        // The pane is checked before the inputs. %9 is not the selected pane, so the answer is
        // PaneChanged although no fitting input exists either.
        QCOMPARE(model->insertAttachmentPaths(QStringLiteral("'/a b.png'"), QStringLiteral("%9")),
                 std::optional(TerminalViewerModel::InsertFailure::PaneChanged));
        // Chat mode is on at this point and asks for a composer. The terminal input just
        // registered is the wrong kind, so it is not used as a substitute.
        QCOMPARE(model->insertAttachmentPaths(QStringLiteral("'/a b.png'"), pane),
                 std::optional(TerminalViewerModel::InsertFailure::InputUnavailable));
        const QUuid composerInput = QUuid::createUuid();
        // A composer tied to %9 would accept the text but record nothing. If it were picked for
        // the selected pane, the composer list below would stay empty.
        model->registerAttachmentInput(QUuid::createUuid(), {AttachmentInput::Kind::Composer, QStringLiteral("%9"),
                                                             [&](const QString &) { return true; }});
        model->registerAttachmentInput(composerInput, {AttachmentInput::Kind::Composer, std::nullopt,
                                                       [&](const QString &text) { composer << text; return true; }});
        QCOMPARE(model->insertAttachmentPaths(QStringLiteral("'/a b.png'"), pane), std::nullopt);
        QCOMPARE(composer, QStringList{QStringLiteral("'/a b.png'")});
        // Turning chat mode off changes the kind that is asked for, so the same call now reaches
        // the terminal input registered earlier.
        model->setChatModeActive(false);
        QCOMPARE(model->insertAttachmentPaths(QStringLiteral("'/c.png'"), pane), std::nullopt);
        QCOMPARE(terminal, QStringList{QStringLiteral("'/c.png'")});
        // This leaves the terminal input and the composer tied to %9. Neither fits the selected
        // pane in chat mode, so the next insertion has nowhere to go.
        model->unregisterAttachmentInput(composerInput);
        model->setChatModeActive(true);
        QCOMPARE(model->insertAttachmentPaths(QStringLiteral("'/d.png'"), pane),
                 std::optional(TerminalViewerModel::InsertFailure::InputUnavailable));
        model->stop();
    }
};

// As in the rules test, the moc source has to follow the class, because the Q_OBJECT class is
// defined in a .cpp file.
VORLIX_TEST_MAIN_GUI(ViewerSelectionTest)
#include "ViewerSelectionTest.moc"
