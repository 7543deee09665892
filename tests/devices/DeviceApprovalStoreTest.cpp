/*
 * Runs the device approval store in process against a local relay peer, with an in-memory
 * notification center and session lock in place of the desktop's own. A test seeds the relay side
 * through RelayDevicePeer, calls one of the store's three parts (approvals, devices, pairing),
 * waits for the async call, then compares the list models, the notifications and the requests the
 * peer counted. Where timing matters, the peer holds an exchange back, so the test decides when,
 * and in which order, replies arrive. Tokens are handed over as callbacks, which lets a test
 * change or drop one between two calls.
 */
#include "support/AsyncWait.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <Account/RelaySettings.h>
#include <Devices/DeviceApprovalNotification.h>
#include <Devices/DeviceApprovalStore.h>
#include <Foundation/LanguageManager.h>
#include <Platform/InMemoryNotificationCenter.h>
#include <Platform/InMemorySessionLock.h>
#include <relay/RelayDevicePeer.h>
#include <relay/RelayPeer.h>

#include <RelayClientCore/RelayAuthTokenStore.h>

#include <QSignalSpy>

#include <memory>


using LoadKind = LoadState::Kind;

// The device approval store on its own, against the relay peer's device
// endpoints: one notification per request, the list newest first, approve
// and deny with their outcomes, the buttons of a notification, approved
// devices with revocation, pairing codes; and what it must not do: take down
// the notification of a waiting request on a stale reply, send a decision
// twice, call this computer unpaired before it knows, keep a failed
// revocation to itself, or write a token anywhere.
class DeviceApprovalStoreTest : public QObject {
    Q_OBJECT

    struct World {
        // Declaration order matters here: members are destroyed from the bottom up, so the store
        // goes first, while the settings, notification center, lock and tokens it was given still
        // exist. The device endpoints likewise go before the peer they were built on.
        RelayPeer peer;
        std::unique_ptr<RelayDevicePeer> devices;
        RelaySettings relay{nullptr};
        InMemoryNotificationCenter notifications;
        InMemorySessionLock lock{false};
        // Tokens are optional because "no token" is a case of its own: resetting one means an
        // unpaired computer or a signed-out account. An optional that holds an empty string is
        // tested separately.
        std::optional<QString> daemonToken = QStringLiteral("daemon-token-1");
        std::optional<QString> accountToken = QStringLiteral("account-token-1");
        std::unique_ptr<DeviceApprovalStore> store;
    };
    std::unique_ptr<World> m_world;

    // Both accessors dereference m_world, so they may be used only between init() and cleanup().
    World &w() { return *m_world; }
    DeviceApprovalStore &store() { return *m_world->store; }

    // Ids in the order the store lists them, which need not be the order in which the relay sent
    // them.
    QStringList pendingIds()
    {
        QStringList ids;
        for (const auto &request : store().approvals()->pendingRequests())
            ids << request.requestId;
        return ids;
    }
    // Ids in the order they were announced. The notification center's posted() is a running
    // record: an entry stays in it after its notification was taken down, so its size counts
    // announcements and not what is on screen.
    QStringList postedIds()
    {
        QStringList ids;
        for (const auto &n : w().notifications.posted())
            ids << n.identifier;
        return ids;
    }
    // Reads one role of a request's card the way a view would, through the model. The request has
    // to be in the list at that moment for the answer to mean anything.
    QVariant pendingRole(const QString &requestId, int role)
    {
        PendingRequestListModel *model = store().approvals()->pending();
        return model->data(model->index(model->indexOf(requestId)), role);
    }
    QVariant deviceRole(const QString &deviceId, int role)
    {
        ApprovedDeviceListModel *model = store().devices()->approvedDevices();
        return model->data(model->index(model->indexOf(deviceId)), role);
    }
    // The time given as at decides the place in the list. Keys in overrides replace the peer's
    // defaults, so {"ipLocation", ""} gives a request without a location and leaves its other
    // fields alone.
    void addRequest(const QString &id, qint64 at, const nlohmann::json &overrides = nlohmann::json::object())
    {
        w().devices->addPending(RelayDevicePeer::pendingRequest(id, QStringLiteral("Phone ") + id, at, overrides));
    }
    // A hand-made answer for a held pending request. It carries the list it is given, not what the
    // peer holds at that moment, and so can play an outdated reply.
    static RelayPeerReply pendingReply(const nlohmann::json &list) { return RelayPeerReply::json(200, {{"pending", list}}); }

private Q_SLOTS:
    void init()
    {
        // Qt Test calls init() before each test function and again before each data row, so no row
        // sees requests, tokens or notifications that an earlier one left in its World.
        m_world = std::make_unique<World>();
        QVERIFY(w().peer.start());
        w().devices = std::make_unique<RelayDevicePeer>(w().peer);
        // The relay side expects the same tokens that World starts with. A test that changes only
        // one side gets its requests turned down.
        w().devices->setDaemonToken("daemon-token-1");
        w().devices->setAccountToken("account-token-1");
        // Points the settings at the local peer. The peer has to be started first, because its
        // base URL is what goes in here.
        QVERIFY(w().relay.applyCustomEndpoint(w().peer.baseUrl().toString()));
        DeviceApprovalStore::Options options;
        World *world = m_world.get();
        // The callbacks read World when they are called, not when the store is built, so assigning
        // daemonToken in the middle of a test takes effect on the store's next look. The captured
        // pointer stays good because World lives on the heap and outlasts the store.
        options.daemonToken = [world] { return world->daemonToken; };
        options.accountToken = [world] { return world->accountToken; };
        w().store = std::make_unique<DeviceApprovalStore>(w().relay, &w().notifications, &w().lock, options);
    }
    void cleanup() { m_world.reset(); }

    // Three requests at 5, 9 and 9 (relay order A, B, C) list as B, C, A and
    // are announced as A, B, C, each once; one that leaves the list loses its
    // notification and is not announced again when it comes back. A device
    // denied before gets the warning title and asks for attention.
    void eachRequestIsAnnouncedOnce()
    {
        addRequest(QStringLiteral("A"), 5);
        addRequest(QStringLiteral("B"), 9, {{"priorStatus", "previously_denied"}});
        addRequest(QStringLiteral("C"), 9, {{"ipLocation", ""}});
        AsyncWait::wait(store().approvals()->refreshPendingAsync());
        QCOMPARE(store().approvals()->pendingState().kind(), LoadKind::Loaded);
        // B and C share the time 9, and a tie keeps the relay's order, so B stays before C, with A
        // at 5 last. Notifications go out in the relay's order instead, which is why the next line
        // expects A first.
        QCOMPARE(pendingIds(), (QStringList{"B", "C", "A"}));
        QCOMPARE(postedIds(), (QStringList{"A", "B", "C"}));
        const auto &posted = w().notifications.posted();
        QCOMPARE(posted.at(0).title, QStringLiteral("New device wants to join your account"));
        QVERIFY(!posted.at(0).timeSensitive);
        QCOMPARE(posted.at(1).title, QStringLiteral("\u26A0\uFE0F Repeat request from a device you denied"));
        QVERIFY(posted.at(1).timeSensitive);
        QCOMPARE(posted.at(0).subtitle, QStringLiteral("Lisbon, PT \u00B7 203.0.113.7"));
        // C has an empty location, so its subtitle is the address alone, without the separating
        // dot that A's has.
        QCOMPARE(posted.at(2).subtitle, QStringLiteral("203.0.113.7"));
        QCOMPARE(posted.at(0).body, QStringLiteral("iPhone/iPad \u00B7 Phone A \u00B7 code 4F2A-91C7"));
        QCOMPARE(posted.at(0).category, QString::fromLatin1(DeviceApprovalNotification::category));
        QCOMPARE(posted.at(0).actions.size(), 2);
        QCOMPARE(posted.at(0).actions.at(0).identifier, QString::fromLatin1(DeviceApprovalNotification::approveAction));
        QCOMPARE(posted.at(0).actions.at(1).identifier, QString::fromLatin1(DeviceApprovalNotification::denyAction));

        // The same three requests come in again. A count still at three shows that the refresh
        // announced none of them twice.
        AsyncWait::wait(store().approvals()->refreshPendingAsync());
        QCOMPARE(w().notifications.posted().size(), 3);

        w().devices->removePending(QStringLiteral("B"));
        AsyncWait::wait(store().approvals()->refreshPendingAsync());
        QCOMPARE(w().notifications.removed(), QStringList{"B"});
        QCOMPARE(pendingIds(), (QStringList{"C", "A"}));
        // B returns at the end of the relay's list, which is now A, C, B; with the tie at 9 kept
        // in that order the store lists C, B, A. It also returns without its earlier priorStatus,
        // and still the count stays at three: an id once announced is remembered even after it has
        // left the list.
        addRequest(QStringLiteral("B"), 9);
        AsyncWait::wait(store().approvals()->refreshPendingAsync());
        QCOMPARE(w().notifications.posted().size(), 3);
        QCOMPARE(pendingIds(), (QStringList{"C", "B", "A"}));
    }

    // A reply that was on its way while a newer one arrived never decides:
    // the notification of a request still waiting stays, and so does its card.
    void aStaleReplyNeverTakesDownAWaitingRequest()
    {
        addRequest(QStringLiteral("A"), 5);
        // Copied before anything is held, so that the newer reply can show A as still waiting.
        const nlohmann::json waiting = w().devices->pending();
        w().peer.hold("GET", "/api/devices/pending");
        store().approvals()->refreshPending();
        // Waiting for the first request to reach the peer before sending the second fixes the
        // order of the held exchanges: 0 is the older, 1 the newer.
        QVERIFY(w().peer.waitForHeld(1));
        store().approvals()->refreshPending();
        QVERIFY(w().peer.waitForHeld(2));
        const auto held = w().peer.heldExchanges();
        held.at(1)->reply(pendingReply(waiting));
        // The newer reply has to be taken in before the older one is let go; otherwise the two
        // could be handled in either order and the test would prove nothing.
        QTRY_COMPARE(postedIds(), QStringList{"A"});
        // The older request is answered last, and with an empty list. Were it taken at its word, A
        // would vanish from the list and its notification with it.
        held.at(0)->reply(pendingReply(nlohmann::json::array()));
        // Time for the stale reply to arrive and be looked at.
        TestWait::run(300);
        // The three checks look at different things: the list, what is on screen now, and the
        // record of removals. The last would also catch a notification that was taken down and put
        // back.
        QCOMPARE(pendingIds(), QStringList{"A"});
        QCOMPARE(w().notifications.shown(), QStringList{"A"});
        QVERIFY(w().notifications.removed().isEmpty());
    }

    // A poll tick finds one still running and leaves the relay alone.
    void onePollAtATime()
    {
        // This test needs a store of its own because the poll interval is fixed through the
        // options at construction. It gets no account token callback, since only the pending list
        // is polled here.
        DeviceApprovalStore::Options options;
        World *world = m_world.get();
        options.daemonToken = [world] { return world->daemonToken; };
        options.pollInterval = std::chrono::milliseconds(20);
        w().store = std::make_unique<DeviceApprovalStore>(w().relay, &w().notifications, &w().lock, options);
        w().peer.hold("GET", "/api/devices/pending");
        store().approvals()->start();
        QVERIFY(w().peer.waitForHeld(1));
        // At 20 ms a tick, 200 ms gives about ten chances to send another request while the first
        // is still unanswered.
        TestWait::run(200);  // ten ticks
        QCOMPARE(w().peer.heldExchanges().size(), 1);
        w().peer.heldExchanges().constFirst()->reply(pendingReply(nlohmann::json::array()));
        QTRY_COMPARE(store().approvals()->pendingState().kind(), LoadKind::Loaded);
        // Once the held poll is answered, a later tick must ask again: skipping a tick must not
        // stop the polling.
        QTRY_VERIFY(w().peer.count("GET", "/api/devices/pending") >= 2);
        store().approvals()->stop();
    }

    // Until the relay answered the first time the page cannot know whether
    // this computer is paired; without a token, or with an empty one, it is not.
    void notPairedOnlyOnceKnown()
    {
        w().peer.hold("GET", "/api/devices/pending");
        QCOMPARE(store().approvals()->pendingState().kind(), LoadKind::Idle);
        store().approvals()->start();
        QVERIFY(w().peer.waitForHeld(1));
        // A request under way does not move the state out of Idle, so a page reading it cannot yet
        // tell paired from unpaired.
        QCOMPARE(store().approvals()->pendingState().kind(), LoadKind::Idle);
        w().peer.heldExchanges().constFirst()->reply(pendingReply(nlohmann::json::array()));
        QTRY_COMPARE(store().approvals()->pendingState().kind(), LoadKind::Loaded);
        // Polling has to end here, because a late tick would add to the requests that are counted
        // as zero below.
        store().approvals()->stop();

        // The first entry holds no token at all, the second holds a null string. Both must end as
        // Unavailable without a single request reaching the relay, even though the list was Loaded
        // before.
        for (const std::optional<QString> &token : {std::optional<QString>(), std::optional<QString>(QString())}) {
            w().peer.clearRequests();
            w().daemonToken = token;
            AsyncWait::wait(store().approvals()->refreshPendingAsync());
            QCOMPARE(store().approvals()->pendingState().kind(), LoadKind::Unavailable);
            QCOMPARE(w().peer.requests().size(), 0);
        }
    }

    void decisions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("relay");   // "waiting", "decided", "refuses", "no token"
        // The card's line: its key ("" none) and the words it says why with
        // (a key of the app's, or the relay's own words).
        QTest::addColumn<QString>("lineKey");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("warning");
        // This number is 0 or 1 and does double duty: decisions() also expects it as the count of
        // list reloads, and as whether the notification was removed.
        QTest::addColumn<int>("requests");     // decisions the relay received
        const QString handled = QStringLiteral("macos.device_approval_view.already_handled_on_this_mac_or_another_approver");
        const QString failed = QStringLiteral("macos.device.could_not_complete");
        QTest::newRow("approved") << "approve" << "waiting" << "" << "" << false << 1;
        QTest::newRow("denied") << "deny" << "waiting" << "" << "" << false << 1;
        // A request someone else has already settled is an outcome and not a failure, so its line
        // carries no warning although the decision did reach the relay.
        QTest::newRow("handled elsewhere") << "approve" << "decided" << handled << "" << false << 1;
        QTest::newRow("refused") << "deny" << "refuses" << failed << "approval store down" << true << 1;
        // The token is missing before anything is sent, hence zero requests, and the reason is one
        // of the app's own text keys where the row above has the relay's words.
        QTest::newRow("no token") << "approve" << "no token" << failed
                                  << "macos.device_approval_view.no_daemon_token" << true << 0;
    }
    void decisions()
    {
        QFETCH(QString, action);
        QFETCH(QString, relay);
        QFETCH(QString, lineKey);
        QFETCH(QString, reason);
        QFETCH(bool, warning);
        QFETCH(int, requests);
        addRequest(QStringLiteral("A"), 5);
        AsyncWait::wait(store().approvals()->refreshPendingAsync());
        QCOMPARE(postedIds(), QStringList{"A"});
        // These changes come after the list was loaded, so the store still believes that A is
        // waiting and that it may decide. Dropping the token any earlier would have kept A from
        // being listed at all.
        if (relay == QLatin1String("decided"))
            w().devices->removePending(QStringLiteral("A"));
        if (relay == QLatin1String("refuses"))
            w().devices->setFailure(action == QLatin1String("approve") ? RelayDevicePeer::Endpoint::Approve
                                                                       : RelayDevicePeer::Endpoint::Deny,
                                    RelayPeerReply::json(500, {{"error", "approval store down"}}));
        if (relay == QLatin1String("no token"))
            w().daemonToken.reset();
        const QByteArray path = "/api/devices/" + action.toLatin1();
        // Forgets the first load, so that the GET counted further down can only be the reload that
        // follows a decision.
        w().peer.clearRequests();
        AsyncWait::wait(action == QLatin1String("approve") ? store().approvals()->approveAsync(QStringLiteral("A"))
                                                           : store().approvals()->denyAsync(QStringLiteral("A")));
        QCOMPARE(w().peer.count("POST", path), requests);
        // The line in the language of the moment: one shown already follows a switch.
        const ActionOutcome outcome = store().approvals()->actionOutcomes().value(QStringLiteral("A"));
        // Builds the expected line anew at each call, in whatever language is set then. For the
        // refused row it puts "approval store down" into the could_not_complete text; for the
        // plain approve and deny rows it is empty.
        const auto line = [&] {
            if (lineKey.isEmpty())
                return QString();
            return reason.isEmpty() ? LanguageManager::text(lineKey)
                                    : LanguageManager::text(lineKey, {LanguageManager::text(reason)});
        };
        QCOMPARE(outcome.text(), line());
        QCOMPARE(outcome.isFailed(), warning);
        LanguageManager::shared().setLanguage(QStringLiteral("de"));
        // The same outcome object is asked again after the switch, which fails if it stored
        // finished text instead of a key and its parts.
        const QString german = outcome.text();
        const QString expected = line();
        // The language is shared by the whole process and QCOMPARE returns from the function when
        // it fails. Switching back before comparing keeps a failure here from leaving later tests
        // in German.
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
        QCOMPARE(german, expected);
        // A decision sent takes the notification down and reloads the list;
        // one that could not be sent leaves both alone.
        QCOMPARE(w().notifications.removed(), requests ? QStringList{"A"} : QStringList());
        QCOMPARE(w().peer.count("GET", "/api/devices/pending"), requests);
        if (relay == QLatin1String("waiting"))
            QCOMPARE(w().devices->decisions(), (QList<RelayDevicePeer::Decision>{{action, QStringLiteral("A")}}));
    }

    // A relay that cannot be reached: no reply, in the network's words.
    void aDecisionThatGetsNoReply()
    {
        addRequest(QStringLiteral("A"), 5);
        AsyncWait::wait(store().approvals()->refreshPendingAsync());
        // Stopped only after A was listed, so both the decision and the reload after it run into a
        // relay that is gone.
        w().peer.stop();
        AsyncWait::wait(store().approvals()->approveAsync(QStringLiteral("A")));
        const ActionOutcome got = store().approvals()->actionOutcomes().value(QStringLiteral("A"));
        QVERIFY(got.isFailed());
        QCOMPARE(got.failure().kind(), RelayFailure::Kind::NoReply);
        QVERIFY(!got.failure().message().isEmpty());
        // The reload failed too, yet A is still listed: a failed refresh changes the state and
        // keeps the last known list.
        QCOMPARE(store().approvals()->pendingState().kind(), LoadKind::Failed);
        QCOMPARE(pendingIds(), QStringList{"A"});
    }

    // While a request's approve runs its buttons rest and a second press
    // sends nothing; the card shows the outcome once it is in.
    void aDecisionIsSentOnce()
    {
        addRequest(QStringLiteral("A"), 5);
        AsyncWait::wait(store().approvals()->refreshPendingAsync());
        w().peer.hold("POST", "/api/devices/approve");
        store().approvals()->approve(QStringLiteral("A"));
        QVERIFY(w().peer.waitForHeld(1));
        QVERIFY(pendingRole(QStringLiteral("A"), PendingRequestListModel::BusyRole).toBool());
        // Neither press may reach the relay while the first approve is held: not the repeat, and
        // not the opposite decision, which goes to another endpoint.
        store().approvals()->approve(QStringLiteral("A"));
        store().approvals()->deny(QStringLiteral("A"));
        QTRY_VERIFY(w().peer.heldExchanges().size() == 1 && w().peer.count("POST", "/api/devices/deny") == 0);
        // With a 409 the relay says the request was settled already. The card then shows the
        // handled line instead of an error, and its buttons are no longer busy.
        w().peer.heldExchanges().constFirst()->reply(RelayPeerReply::json(409, {{"error", "already handled"}}));
        QTRY_VERIFY(!pendingRole(QStringLiteral("A"), PendingRequestListModel::BusyRole).toBool());
        QCOMPARE(pendingRole(QStringLiteral("A"), PendingRequestListModel::ResultLineRole).toString(),
                 QStringLiteral("Already handled \u2014 on this computer or another approver."));
        QCOMPARE(w().peer.count("POST", "/api/devices/approve"), 1);
    }

    // Once its approve (or deny) went through, a request the list still
    // holds (its refresh came back stale) takes no second decision: its card
    // says what was decided and offers no buttons, and it no longer counts as
    // waiting, until the list drops it.
    void aDecisionThatWentThroughIsNotSentAgain_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("line");
        QTest::newRow("approved") << "approve" << "Approved. It leaves this list once the relay catches up.";
        QTest::newRow("denied") << "deny" << "Denied. It leaves this list once the relay catches up.";
    }
    void aDecisionThatWentThroughIsNotSentAgain()
    {
        QFETCH(QString, action);
        QFETCH(QString, line);
        addRequest(QStringLiteral("A"), 5);
        addRequest(QStringLiteral("B"), 4);
        AsyncWait::wait(store().approvals()->refreshPendingAsync());
        QCOMPARE(store().approvals()->waitingCount(), 2);
        // Despite its name, setFailure serves here to pin a successful answer: a 200 with the list
        // as it was before the decision, A and B included. The reload after the decision therefore
        // brings A back, as a relay lagging behind would.
        w().devices->setFailure(RelayDevicePeer::Endpoint::Pending, RelayPeerReply::json(200, {{"pending", w().devices->pending()}}));
        AsyncWait::wait(action == QLatin1String("approve") ? store().approvals()->approveAsync(QStringLiteral("A"))
                                                           : store().approvals()->denyAsync(QStringLiteral("A")));
        QCOMPARE(pendingIds(), (QStringList{"A", "B"}));
        // Busy stays true after the decision has finished, unlike after the 409 in
        // aDecisionIsSentOnce(). DecidedRole tells this lasting rest from one that ends with the
        // reply.
        QVERIFY(pendingRole(QStringLiteral("A"), PendingRequestListModel::BusyRole).toBool());
        QVERIFY(pendingRole(QStringLiteral("A"), PendingRequestListModel::DecidedRole).toBool());
        QCOMPARE(pendingRole(QStringLiteral("A"), PendingRequestListModel::ResultLineRole).toString(), line);
        QVERIFY(!pendingRole(QStringLiteral("A"), PendingRequestListModel::ResultIsWarningRole).toBool());
        QVERIFY(!pendingRole(QStringLiteral("B"), PendingRequestListModel::DecidedRole).toBool());
        // Two requests are listed but only B still waits for an answer, so the count falls from 2
        // to 1 before the list itself changes.
        QCOMPARE(store().approvals()->waitingCount(), 1);
        // Both decisions are tried again, so the one already made and its opposite are covered in
        // either row. The counts that follow allow one request to the endpoint of the first
        // decision and none to the other.
        AsyncWait::wait(store().approvals()->approveAsync(QStringLiteral("A")));
        AsyncWait::wait(store().approvals()->denyAsync(QStringLiteral("A")));
        QCOMPARE(w().peer.count("POST", "/api/devices/approve"), action == QLatin1String("approve") ? 1 : 0);
        QCOMPARE(w().peer.count("POST", "/api/devices/deny"), action == QLatin1String("deny") ? 1 : 0);
        // With the pinned answer gone the peer reports its real list, from which the decision
        // removed A.
        w().devices->clearFailure(RelayDevicePeer::Endpoint::Pending);
        AsyncWait::wait(store().approvals()->refreshPendingAsync());
        QCOMPARE(pendingIds(), QStringList{"B"});
        QCOMPARE(store().approvals()->waitingCount(), 1);
    }

    void notificationButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("lock");      // "locked", "unlocked", "unknown"
        QTest::addColumn<bool>("pageOpens");
        QTest::addColumn<bool>("confirming");
        QTest::addColumn<QString>("sent");      // the decision sent at once ("" none)
        const QString approve = QString::fromLatin1(DeviceApprovalNotification::approveAction);
        const QString deny = QString::fromLatin1(DeviceApprovalNotification::denyAction);
        // Denying works from a locked screen and needs no page. Approving is never sent straight
        // from the notification: unlocked it asks for confirmation in the app, while locked or
        // unknown it only opens the page with the request in focus.
        QTest::newRow("deny") << deny << "locked" << false << false << "deny";
        QTest::newRow("approve, unlocked: confirm in the app") << approve << "unlocked" << true << true << "";
        QTest::newRow("approve, locked: the page") << approve << "locked" << true << false << "";
        QTest::newRow("approve, lock unknown: the page") << approve << "unknown" << true << false << "";
        QTest::newRow("the notification itself") << "default" << "unlocked" << false << false << "";
    }
    void notificationButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, lock);
        QFETCH(bool, pageOpens);
        QFETCH(bool, confirming);
        QFETCH(QString, sent);
        addRequest(QStringLiteral("A"), 5, {{"deviceName", "Ana's phone"}, {"fingerprint", "77Q1"}});
        AsyncWait::wait(store().approvals()->refreshPendingAsync());
        // The lock has three states; an empty optional means that it cannot be told, and the rows
        // expect that to be treated like locked.
        w().lock.setLocked(lock == QLatin1String("unknown") ? std::nullopt : std::optional<bool>(lock == QLatin1String("locked")));
        QSignalSpy page(store().approvals(), &PendingApprovalStore::devicesPageRequested);
        w().peer.clearRequests();
        AsyncWait::wait(store().approvals()->notificationActionAsync(QStringLiteral("A"), button));
        QCOMPARE(page.size(), pageOpens ? 1 : 0);
        QCOMPARE(store().approvals()->focusedRequestId(), pageOpens ? QStringLiteral("A") : QString());
        QCOMPARE(store().approvals()->confirmingRequestId(), confirming ? QStringLiteral("A") : QString());
        QCOMPARE(w().devices->decisions().size(), sent.isEmpty() ? 0 : 1);
        // Holds for every row, the unlocked one included: pressing approve on the notification has
        // sent no approval by this point.
        QCOMPARE(w().peer.count("POST", "/api/devices/approve"), 0);
        if (!sent.isEmpty())
            QCOMPARE(w().devices->decisions().constFirst().action, sent);
        if (!confirming)
            return;
        // The confirmation carries the name and fingerprint of this very request, given as
        // overrides above, so the user can compare them with the device before agreeing.
        QCOMPARE(store().approvals()->confirmingDeviceName(), QStringLiteral("Ana's phone"));
        QCOMPARE(store().approvals()->confirmingFingerprint(), QStringLiteral("77Q1"));
        store().approvals()->confirmNotificationApproval();
        // The question closes at once, while the decision is still on its way; that is why the
        // checks after it have to wait. When the reload drops the request, the focus on it goes
        // too.
        QCOMPARE(store().approvals()->confirmingRequestId(), QString());
        QTRY_COMPARE(w().devices->decisions().size(), 1);
        QCOMPARE(w().devices->decisions().constFirst().action, QStringLiteral("approve"));
        QTRY_VERIFY(store().approvals()->pendingRequests().isEmpty());
        QCOMPARE(store().approvals()->focusedRequestId(), QString());
    }

    // A failed revocation says why on the device's row, also after the list
    // was loaded again; the next one that succeeds takes the device away.
    // Before any list was shown a revocation only loads the list.
    void aFailedRevocationShowsOnItsRow()
    {
        w().devices->setDevices({RelayDevicePeer::approvedDevice(QStringLiteral("D1"), QStringLiteral("Studio")),
                                 RelayDevicePeer::approvedDevice(QStringLiteral("D2"), QStringLiteral("Old"),
                                                                 {{"status", "revoked"}})});
        // No list has been loaded yet, so this call fetches one and sends no revocation. D2 comes
        // back as revoked and is left out of the approved devices, which leaves a count of 1.
        AsyncWait::wait(store().devices()->revokeAsync(QStringLiteral("D1")));
        QCOMPARE(w().peer.count("POST", "/api/devices/D1/revoke"), 0);
        QCOMPARE(store().devices()->devicesState().kind(), LoadKind::Loaded);
        QCOMPARE(store().devices()->approvedDevices()->count(), 1);

        w().devices->setFailure(RelayDevicePeer::Endpoint::Revoke, RelayPeerReply::json(500, {{"error", "revocation store down"}}));
        AsyncWait::wait(store().devices()->revokeAsync(QStringLiteral("D1")));
        QCOMPARE(w().peer.count("POST", "/api/devices/D1/revoke"), 1);
        // One load came from the first call and one follows the failed revocation. The message on
        // the row has to outlive that second load, which replaces the list under it.
        QCOMPARE(w().peer.count("GET", "/api/devices"), 2);
        QCOMPARE(store().devices()->approvedDevices()->count(), 1);
        QCOMPARE(deviceRole(QStringLiteral("D1"), ApprovedDeviceListModel::RevokeFailureRole).toString(),
                 QStringLiteral("Couldn't revoke this device: revocation store down"));
        QVERIFY(!deviceRole(QStringLiteral("D1"), ApprovedDeviceListModel::RevokingRole).toBool());

        w().devices->clearFailure(RelayDevicePeer::Endpoint::Revoke);
        AsyncWait::wait(store().devices()->revokeAsync(QStringLiteral("D1")));
        QCOMPARE(w().devices->revoked(), QStringList{"D1"});
        QCOMPARE(store().devices()->approvedDevices()->count(), 0);
        // devices() keeps revoked entries, so D1 and D2 are both still there; only the approved
        // list shrinks to nothing.
        QCOMPARE(store().devices()->devices().size(), 2);
    }

    // The device list belongs to the signed-in account: a reply for another
    // one changes nothing, and signed out there is none.
    void devicesFollowTheAccount()
    {
        w().devices->setDevices({RelayDevicePeer::approvedDevice(QStringLiteral("D1"), QStringLiteral("Studio"))});
        w().peer.hold("GET", "/api/devices");
        store().devices()->refreshDevices();
        QVERIFY(w().peer.waitForHeld(1));
        QCOMPARE(store().devices()->devicesState().kind(), LoadKind::Loading);
        // The request went out with the first token and its reply arrives under the second, so the
        // store must not show that list to the account now signed in.
        w().accountToken = QStringLiteral("account-token-2");
        w().peer.heldExchanges().constFirst()->reply(RelayPeerReply::json(200, {{"devices", w().devices->devices()}}));
        // Nothing is expected to change, so there is no condition to wait for; the pause gives the
        // reply time to arrive and be dropped. The state stays Loading because this reply does not
        // count as an answer.
        TestWait::run(100);
        QCOMPARE(store().devices()->approvedDevices()->count(), 0);
        QCOMPARE(store().devices()->devicesState().kind(), LoadKind::Loading);

        w().accountToken.reset();
        AsyncWait::wait(store().devices()->refreshDevicesAsync());
        QCOMPARE(store().devices()->devicesState().kind(), LoadKind::Unavailable);
    }

    void pairingCode()
    {
        // The code is asked for with the stored account token.
        const QString token = QStringLiteral("eyJhbGciOiJub25lIn0.eyJ1c2VyX2lkIjo3fQ.sig");
        // Pairing reads the token from RelayAuthTokenStore and not from the callback that the
        // device list uses. The peer is given the same value below so that it accepts the request.
        RelayAuthTokenStore::save(token);
        QCOMPARE(RelayAuthTokenStore::read(), std::optional<QString>(token));
        w().devices->setAccountToken(token.toLatin1());
        AsyncWait::wait(store().pairing()->requestPairCodeAsync());
        QCOMPARE(store().pairing()->pairCodeKind(), DeviceLoad::PairCodeKind::Ready);
        QCOMPARE(store().pairing()->pairCode(), QStringLiteral("K7PQ 4XZM"));
        store().pairing()->dismissPairCode();
        QCOMPARE(store().pairing()->pairCodeKind(), DeviceLoad::PairCodeKind::Idle);
        w().devices->setFailure(RelayDevicePeer::Endpoint::PairCode, RelayPeerReply::json(403, {{"error", "approved_device_required"}}));
        AsyncWait::wait(store().pairing()->requestPairCodeAsync());
        QCOMPARE(store().pairing()->pairCodeKind(), DeviceLoad::PairCodeKind::Failed);
        // The failure keeps the status and the relay's error word apart, so a caller can tell this
        // refusal by its 403 without reading the message.
        QVERIFY(store().pairing()->pairCodeFailure().isStatus(403));
        QCOMPARE(store().pairing()->pairCodeFailure().message(), QStringLiteral("approved_device_required"));
    }

    // Nothing the store does writes a token to the log.
    void tokensStayOutOfTheLog()
    {
        // A message handler is a plain function pointer, so the lambda cannot capture anything and
        // the list has to be static. It therefore outlives the test and is emptied first.
        static QStringList logged;
        logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &message) { logged << message; });
        // The peer does not know these tokens, which sends the calls down their error paths, where
        // a message is likeliest to quote a request. Both values end in the same text, so one
        // search finds either.
        w().daemonToken = QStringLiteral("daemon-secret-7731");
        w().accountToken = QStringLiteral("account-secret-7731");
        addRequest(QStringLiteral("A"), 5);
        AsyncWait::wait(store().approvals()->refreshPendingAsync());
        AsyncWait::wait(store().approvals()->approveAsync(QStringLiteral("A")));
        AsyncWait::wait(store().devices()->refreshDevicesAsync());
        AsyncWait::wait(store().devices()->revokeAsync(QStringLiteral("nope")));
        // Put back before any check, since a failing check returns early and would leave the
        // handler in place, swallowing the messages of whatever runs next.
        qInstallMessageHandler(previous);
        QCOMPARE(store().approvals()->pendingState().kind(), LoadKind::Failed);
        // Shows that the token really went out and was turned down by the relay; without that, an
        // empty log would say nothing.
        QCOMPARE(store().approvals()->pendingState().failure().message(), QStringLiteral("unknown daemon token"));
        for (const QString &line : std::as_const(logged))
            QVERIFY2(!line.contains(QLatin1String("secret-7731")), qPrintable(line));
    }
};

// The class has Q_OBJECT and is declared in a .cpp file, so its moc output must be included in
// this same file, after the class.
VORLIX_TEST_MAIN_CORE(DeviceApprovalStoreTest)
#include "DeviceApprovalStoreTest.moc"
