// The Inbox store as the app makes it for its page, against the relay peer:
// the three lists and their order, the open decisions collected 200
// messages a page while the threads' counts say some are missing, nothing
// sent while signed out, a refused session ending the account, a device the
// account has not approved, and a reply dropped because the account changed
// meanwhile, which no longer leaves the list loading.

#include "InboxAccount.h"
#include "InboxRecords.h"
#include "support/AppFixture.h"
#include "support/AppTestMain.h"
#include "support/AsyncWait.h"

#include <Inbox/InboxStore.h>
#include <relay/RelayInboxPeer.h>

#include <QTest>

using nlohmann::json;

// Runs the real store against a relay peer that answers from data the test has put in. For each
// test, init starts a fresh app without its daemon and signs an account in; the test then fills or
// scripts the peer, makes a store, starts a load and checks both the store's state and the
// requests the relay received. The peer must be prepared before the load, since a scripted reply
// goes to the next request on its route. The stored sign-in token is shared through
// RelayAuthTokenStore, so a change there affects the app's session as well.
class InboxStoreLoadingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;
    // It is built on the relay owned by m_app, so it has to go before the app does; the order of
    // these members gives that too.
    std::unique_ptr<RelayInboxPeer> m_inbox;
    std::unique_ptr<QObject> m_page;

    // The store is made for a fresh page object, and a second call would replace the page of the
    // first. The test gets a plain pointer and never deletes it.
    InboxStore *makeStore()
    {
        m_page = std::make_unique<QObject>();
        return m_app->context().inboxPages.createStore(m_page.get());
    }

private Q_SLOTS:
    // Qt Test calls this before every test and every data row, so nothing loaded by one is seen by
    // the next. If the app does not start, the check fails with the reason put in why and the test
    // itself is not run.
    void init()
    {
        AppFixture::Options options;
        options.startDaemon = false;
        options.relay = true;
        m_app = std::make_unique<AppFixture>(options);
        QString why;
        QVERIFY2(m_app->start(&why), qPrintable(why));
        m_inbox = std::make_unique<RelayInboxPeer>(m_app->relay());
        // The token that signing in returns is handed to the peer, so both sides agree on it
        // before a store sends anything.
        m_inbox->setBearerToken(InboxAccount::signIn().toUtf8());
    }
    // Taken down in the reverse order of creation: the page first, while the peer and the app it
    // was made from still exist.
    void cleanup()
    {
        m_page.reset();
        m_inbox.reset();
        m_app.reset();
    }

    // Threads are put in with times 10, 50 and 30. The expected order is c, a, b: newest first
    // among those still open, and the ended b last although its time is the latest. Notifications
    // are sorted by time alone, from 5, 9, 7 to 9, 7, 5.
    void listsLoadInDisplayOrder()
    {
        json a = InboxRecords::threadJson("a", "A", 10);
        a["ended"] = false;
        json b = InboxRecords::threadJson("b", "B", 50);
        b["ended"] = true;
        m_inbox->putThread(a);
        m_inbox->putThread(b);
        m_inbox->putThread(InboxRecords::threadJson("c", "C", 30));
        m_inbox->setNotifications(json::array({{{"id", "n5"}, {"createdAtMs", 5}},
                                               {{"id", "n9"}, {"createdAtMs", 9}},
                                               {{"id", "n7"}, {"createdAtMs", 7}}}));
        InboxStore *store = makeStore();
        // Making a store must not send anything by itself; the first requests come from load().
        QCOMPARE(m_app->relay().requests().size(), 0);
        store->load();
        QTRY_COMPARE(store->threads()->threadsState().kind(), LoadState::Kind::Loaded);
        QTRY_COMPARE(store->threads()->notificationsState().kind(), LoadState::Kind::Loaded);
        QStringList slugs;
        for (const InboxThread &thread : store->threads()->threads())
            slugs << thread.agentSlug;
        QCOMPARE(slugs, (QStringList{"c", "a", "b"}));
        QStringList ids;
        for (const PlatformNotification &notification : store->threads()->notifications())
            ids << notification.id;
        QCOMPARE(ids, (QStringList{"n9", "n7", "n5"}));
        // Every Inbox read says the client draws answer markers.
        for (const RelayPeerRequest &request : m_app->relay().requests("GET", "/api/inbox/threads*"))
            QCOMPARE(request.header("X-Vorlix-Inbox-Caps"), QByteArray("answer-marker"));
    }

    // Of 250 messages the first page holds the newest 200, ids 51 to 250, with the decision at
    // 240. The thread's count says 2, so one is missing and a second page is asked for before 51,
    // which brings the one at 10. The count is then met, and exactly two requests have been made.
    void openDecisionsArePagedUntilTheCountIsMet()
    {
        m_inbox->putThread(InboxRecords::threadJson("ops", "Ops", 10, 0, 2));
        json messages = json::array();
        for (int id = 1; id <= 250; ++id) {
            if (id == 10 || id == 240)
                messages.push_back(InboxRecords::decisionMessage(id, "Ship " + std::to_string(id) + "?"));
            else
                messages.push_back(InboxRecords::textMessage(id, "m"));
        }
        m_inbox->setMessages(QStringLiteral("ops"), messages);
        // A thread without a count is never read for decisions.
        m_inbox->putThread(InboxRecords::threadJson("quiet", "Quiet", 5));
        // This thread does hold a decision, so finding it in the result would show that the
        // missing count was ignored.
        m_inbox->setMessages(QStringLiteral("quiet"), json::array({InboxRecords::decisionMessage(1, "Hidden?")}));
        InboxStore *store = makeStore();
        AsyncWait::wait(store->decisions()->refreshOpenDecisions());
        QCOMPARE(store->decisions()->openDecisions().size(), 2);
        // Newest first, with an id made of the thread's slug and the message's number.
        QCOMPARE(store->decisions()->openDecisions().at(0).id(), QStringLiteral("ops:240"));
        QCOMPARE(store->decisions()->openDecisions().at(1).id(), QStringLiteral("ops:10"));
        QCOMPARE(store->decisions()->openDecisionCount(), 2);
        const QList<RelayPeerRequest> pages = m_app->relay().requests("GET", "/api/inbox/threads/ops/messages");
        QCOMPARE(pages.size(), 2);
        QCOMPARE(pages.at(0).queryValue(QStringLiteral("limit")), QStringLiteral("200"));
        // Message ids are doubles, and the query writes them with a decimal.
        QCOMPARE(pages.at(1).queryValue(QStringLiteral("before")), QStringLiteral("51.0"));
        QCOMPARE(m_app->relay().count("GET", "/api/inbox/threads/quiet/messages"), 0);
    }

    void nothingIsSentWhileSignedOut()
    {
        // init has signed in already, so the token is removed before the store is made.
        RelayAuthTokenStore::clear();
        InboxStore *store = makeStore();
        store->load();
        // There is no waiting here: the lists must have failed by the time load() returns.
        QVERIFY(store->threads()->threadsState().isFailed());
        QCOMPARE(store->threads()->threadsState().text(), QStringLiteral("Not signed in."));
        QVERIFY(store->threads()->notificationsState().isFailed());
        QCOMPARE(store->threads()->notificationsState().text(), QStringLiteral("Not signed in."));
        QCOMPARE(m_app->relay().requests().size(), 0);
    }

    // A 401 naming another rule (this computer's daemon) leaves the sign-in.
    void aRefusedSessionSignsTheAccountOut_data()
    {
        // Both rows answer with the same status 401; the error text alone decides whether the
        // account is signed out. The list fails in both, each with its own wording.
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("expired");
        QTest::addColumn<QString>("text");
        QTest::newRow("expired") << "unauthorized" << true << "Your sign-in has expired. Sign in again.";
        QTest::newRow("daemon not running")
            << "daemon_token_required" << false
            << "The Vorlix background service is not running on this computer, so this list is unavailable. "
               "Open setup to start it.";
    }
    void aRefusedSessionSignsTheAccountOut()
    {
        QFETCH(QString, error);
        QFETCH(bool, expired);
        QFETCH(QString, text);
        AccountSession &session = m_app->context().accountSession;
        // The app was started before init stored the token, so the session reads it again.
        // Checking that it is signed in gives the later check for signed out its meaning.
        session.refresh();
        QVERIFY(session.isSignedIn());
        m_inbox->scriptNext(RelayInboxPeer::Route::Threads,
                            {RelayPeerReply::json(401, {{"error", error.toStdString()}})});
        InboxStore *store = makeStore();
        AsyncWait::wait(store->threads()->refreshThreads());
        QVERIFY(store->threads()->threadsState().isFailed());
        QCOMPARE(store->threads()->threadsState().text(), text);
        QCOMPARE(store->threads()->sessionExpired(), expired);
        // The token, the session and the store must agree: all three are signed out for
        // "unauthorized", and all three stay signed in for the daemon's error.
        QCOMPARE(!RelayAuthTokenStore::read(), expired);
        QCOMPARE(!session.isSignedIn(), expired);
        QCOMPARE(!store->threads()->isAuthenticated(), expired);
    }

    void aDeviceNotApprovedShowsItsApproval()
    {
        m_inbox->scriptNext(RelayInboxPeer::Route::Threads,
                            {RelayPeerReply::json(403, {{"error", "device_not_approved"}, {"status", "denied"}})});
        // Set before the refresh, so that the peer gives the same "denied" if the store asks for
        // the device's status after the refusal.
        m_inbox->setDeviceStatus(json{{"status", "denied"}, {"requestId", "r1"}});
        InboxStore *store = makeStore();
        AsyncWait::wait(store->threads()->refreshThreads());
        QVERIFY(store->threads()->hasDeviceApproval());
        QVERIFY(store->threads()->deviceApprovalDenied());
        // The approval is kept beside the list's state and does not replace it: the list itself
        // still counts as failed.
        QCOMPARE(store->threads()->threadsState().kind(), LoadState::Kind::Failed);
    }

    // A reply the token check drops (another account signed in while the
    // list was read) is replaced by the list of the account now signed in:
    // the list does not stay loading.
    void aReplyDroppedByTheTokenCheckEndsLoading()
    {
        // The second account comes with another token, so the peer must stop expecting the one
        // from init.
        m_inbox->setBearerToken(std::nullopt);
        m_inbox->putThread(InboxRecords::threadJson("a", "A", 10));
        // The first reply is held back for 300 ms, which leaves time to change the account while
        // the request is under way. It carries "old", a thread the peer does not have in its own
        // list, so the two replies can be told apart.
        m_inbox->scriptNext(RelayInboxPeer::Route::Threads,
                            {RelayPeerReply::json(200, json::array({InboxRecords::threadJson("old", "Old", 1)})).afterMs(300)});
        InboxStore *store = makeStore();
        store->threads()->refreshThreads();
        // Loading is set before refreshThreads() returns, which shows that the account changes
        // during the read and not after it.
        QCOMPARE(store->threads()->threadsState().kind(), LoadState::Kind::Loading);
        InboxAccount::signIn(8, QStringLiteral("b"));
        QTRY_COMPARE(store->threads()->threadsState().kind(), LoadState::Kind::Loaded);
        QCOMPARE(store->threads()->threads().size(), 1);
        // Finding "a" means that the list was read again after the change; had the late reply been
        // kept, this would be "old".
        QCOMPARE(store->threads()->threads().constFirst().agentSlug, QStringLiteral("a"));
    }
};

VORLIX_TEST_MAIN_APP(InboxStoreLoadingTest)
#include "InboxStoreLoadingTest.moc"
