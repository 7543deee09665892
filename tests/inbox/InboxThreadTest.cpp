// The open thread of the Inbox store as the app makes it, against the relay
// peer: read marks name the newest message the user was shown (never the
// whole thread) or, when none can be named, the user is told; a read mark
// or a deletion the relay refuses is undone and said, pages of 50 go back and stay through a refresh, a slower load for
// another thread never shows, replies land in their own thread, and a
// decision older than the loaded page is presented and paged back to.

#include "InboxAccount.h"
#include "InboxRecords.h"
#include "support/AppFixture.h"
#include "support/AppTestMain.h"
#include "support/AsyncWait.h"
#include "support/TestWait.h"

#include <Foundation/LanguageManager.h>
#include <Inbox/InboxStore.h>
#include <relay/RelayInboxPeer.h>

#include <QSignalSpy>
#include <QTest>

using nlohmann::json;

// Drives one store through the open thread, the list's actions and the decisions, with the relay
// peer as the other side. The tests put threads in the peer, load the list so that the store has
// rows to work on, then act and compare the store with what the peer recorded. Several actions
// change the store at once and are settled by the relay's reply, so a check straight after the
// call sees the early state and a QTRY check the final one. A refusal is scripted before the
// action it should meet.
class InboxThreadTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;
    std::unique_ptr<RelayInboxPeer> m_inbox;
    std::unique_ptr<QObject> m_page;
    // Made again by init for each test and not deleted here; it must not be used once cleanup has
    // taken its page away.
    InboxStore *m_store = nullptr;

    // Gives the thread messages with ids 1 to the number asked for, and uses the slug as its name
    // too. The time can be set apart from the messages, so a test can have a row that is behind
    // them or older than all of them.
    void putThread(const std::string &slug, int messages, int64_t unread = 0, double lastAtMs = 0)
    {
        json list = json::array();
        for (int id = 1; id <= messages; ++id)
            list.push_back(InboxRecords::textMessage(id, "message " + std::to_string(id)));
        // Without a time of its own the row takes that of its newest message, or 1 when there are
        // no messages, since back() needs a list that is not empty.
        const double last = lastAtMs > 0 ? lastAtMs : (messages > 0 ? list.back()["createdAtMs"].get<double>() : 1);
        m_inbox->putThread(InboxRecords::threadJson(slug, slug, last, unread));
        m_inbox->setMessages(QString::fromStdString(slug), list);
    }

    // Waits for the reply, so the rows exist when the test goes on; threads put in the peer later
    // need another call.
    void loadThreads()
    {
        AsyncWait::wait(m_store->threads()->refreshThreads());
    }

private Q_SLOTS:
    void init()
    {
        AppFixture::Options options;
        options.startDaemon = false;
        options.relay = true;
        m_app = std::make_unique<AppFixture>(options);
        QString why;
        QVERIFY2(m_app->start(&why), qPrintable(why));
        m_inbox = std::make_unique<RelayInboxPeer>(m_app->relay());
        m_inbox->setBearerToken(InboxAccount::signIn().toUtf8());
        m_page = std::make_unique<QObject>();
        // The store is made after signing in, and every test here uses this one.
        m_store = m_app->context().inboxPages.createStore(m_page.get());
    }
    void cleanup()
    {
        m_page.reset();
        m_inbox.reset();
        m_app.reset();
    }

    void readMarksNameTheNewestMessageShown()
    {
        putThread("a", 3, 3);
        loadThreads();
        // Opening the thread is enough to send the mark: it names 3, the newest message loaded,
        // and the row's unread count falls to 0.
        m_store->conversation()->openThread(QStringLiteral("a"));
        QTRY_COMPARE(m_inbox->readMarks().size(), 1);
        QCOMPARE(m_inbox->readMarks().constFirst().upToId, std::optional<double>(3));
        QCOMPARE(m_store->threads()->threads().constFirst().unreadCount, 0);

        // A thread marked read from its row: the message its row showed,
        // not one that arrived since.
        putThread("b", 2, 2);
        loadThreads();
        // Added after the list was read, so the store's row still has the time of message 2. The
        // new message is dated much later, and the mark must name 2 and leave 3 unread.
        m_inbox->addMessage(QStringLiteral("b"), InboxRecords::textMessage(3, "newer", "in", 1900000000000.0), false);
        m_store->conversation()->markThreadRead(QStringLiteral("b"));
        QTRY_COMPARE(m_inbox->readMarks().size(), 2);
        QCOMPARE(m_inbox->readMarks().at(1).slug, QStringLiteral("b"));
        QCOMPARE(m_inbox->readMarks().at(1).upToId, std::optional<double>(2));
    }

    // "Mark read" from a row either reaches the relay, naming the message
    // the row showed, or the unread count stays and the user is told.
    void aReadMarkFromTheListReachesTheRelayOrIsSaid_data()
    {
        QTest::addColumn<int>("messages");
        QTest::addColumn<int>("shownUpTo");  // the message the row's time is of; 0: older than every message
        QTest::addColumn<double>("markedUpTo");  // 0: no mark
        // The row's time is that of message 2 while message 3 exists, so the mark must stop at 2
        // and not take the newest.
        QTest::newRow("the row's message is in the newest page") << 3 << 2 << 2.0;
        // The newest 50 of 120 messages are 71 to 120, so message 30 is not among them and has to
        // be found further back.
        QTest::newRow("more came since than a page holds") << 120 << 30 << 30.0;
        // The row gets a time before message 1, so no message can be named: no mark is sent and
        // the unread count returns.
        QTest::newRow("the row is older than every message") << 3 << 0 << 0.0;
    }
    void aReadMarkFromTheListReachesTheRelayOrIsSaid()
    {
        QFETCH(int, messages);
        QFETCH(int, shownUpTo);
        QFETCH(double, markedUpTo);
        // Message n was made at 1700000000000 + n seconds.
        putThread("a", messages, 4, shownUpTo > 0 ? 1700000000000.0 + shownUpTo * 1000 : 1600000000000.0);
        loadThreads();
        m_store->conversation()->markThreadRead(QStringLiteral("a"));
        // The count falls to 0 as soon as the row is marked, before the relay has answered.
        QCOMPARE(m_store->threads()->unreadThreadCount(), 0);
        if (markedUpTo > 0) {
            QTRY_COMPARE(m_inbox->readMarks().size(), 1);
            QCOMPARE(m_inbox->readMarks().constFirst().upToId, std::optional<double>(markedUpTo));
            QVERIFY(m_store->actionOutcome().isNone());
            return;
        }
        // The count is of unread messages and not of threads: one thread with 4 gives 4. It comes
        // back because nothing could be marked.
        QTRY_COMPARE(m_store->threads()->unreadThreadCount(), 4);
        QCOMPARE(m_store->actionOutcome().text(),
                 QStringLiteral("Couldn't mark as read: its messages all came after the row you marked. Open the thread to read them."));
        QVERIFY(m_inbox->readMarks().isEmpty());
    }

    void aRefusedReadMarkIsUndoneAndSaid()
    {
        putThread("a", 3, 3);
        putThread("b", 1, 0);
        loadThreads();
        m_inbox->scriptNext(RelayInboxPeer::Route::Read, {RelayPeerReply::json(500, {{"error", "read failed"}})});
        m_store->conversation()->markThreadRead(QStringLiteral("a"));
        // The early state again: the count is 0 until the refusal arrives and puts the 3 back.
        QCOMPARE(m_store->threads()->unreadThreadCount(), 0);
        QTRY_COMPARE(m_store->threads()->unreadThreadCount(), 3);
        QVERIFY(m_store->actionOutcome().text().contains(QStringLiteral("read failed")));
    }

    void aRefusedDeletionComesBackAndIsSaid()
    {
        // The times 30, 20 and 10 put b in the middle, so the check at index 1 shows that it
        // returns to its place and not to an end of the list.
        putThread("a", 1, 0, 30);
        putThread("b", 1, 0, 20);
        putThread("c", 1, 0, 10);
        loadThreads();
        m_inbox->scriptNext(RelayInboxPeer::Route::Delete, {RelayPeerReply::json(500, {{"error", "delete failed"}})});
        m_store->conversation()->openThread(QStringLiteral("b"));
        // The row goes at once and the open thread closes with it, before the relay has refused.
        m_store->threads()->deleteThread(QStringLiteral("b"));
        QCOMPARE(m_store->threads()->threads().size(), 2);
        QVERIFY(!m_store->conversation()->hasOpenThread());
        QTRY_COMPARE(m_store->threads()->threads().size(), 3);
        QCOMPARE(m_store->threads()->threads().at(1).agentSlug, QStringLiteral("b"));
        QVERIFY(m_store->actionOutcome().text().contains(QStringLiteral("delete failed")));
        // Shown already, the refusal follows the language.
        const QString english = m_store->actionOutcome().text();
        // The spy starts after the refusal has been announced, so its two signals are one for each
        // change of language below.
        QSignalSpy reworded(m_store, &InboxStore::actionOutcomeChanged);
        LanguageManager::shared().setLanguage(QStringLiteral("de"));
        const QString german = m_store->actionOutcome().text();
        // The language is shared by the whole process. It is set back before the checks, because a
        // failing check leaves the function and later tests would run in German.
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
        QVERIFY2(german != english && german.contains(QStringLiteral("delete failed")), qPrintable(german));
        QCOMPARE(reworded.count(), 2);
        // One that goes through is gone.
        m_store->threads()->deleteThread(QStringLiteral("c"));
        // The peer lists the refused deletion as well, so two are expected: b and now c.
        QTRY_COMPARE(m_inbox->deletions().size(), 2);
        QVERIFY(!m_inbox->hasThread(QStringLiteral("c")));
        QCOMPARE(m_store->threads()->threads().size(), 2);
    }

    void olderPagesGoInFrontAndStayThroughARefresh()
    {
        putThread("long", 120);
        loadThreads();
        m_store->conversation()->openThread(QStringLiteral("long"));
        QTRY_COMPARE(m_store->conversation()->messagesState().kind(), LoadState::Kind::Loaded);
        QCOMPARE(m_store->conversation()->messages().size(), 50);
        // With pages of 50, the newest of 120 messages are 71 to 120.
        QCOMPARE(m_store->conversation()->messages().constFirst().id, 71.0);
        QVERIFY(m_store->conversation()->hasOlderMessages());
        AsyncWait::wait(m_store->conversation()->loadOlderMessages());
        QCOMPARE(m_store->conversation()->messages().size(), 100);
        // The anchor is the message that stood first before the older page, 21 to 70, was put in
        // front of it.
        QCOMPARE(m_store->conversation()->pagingAnchorID(), std::optional<double>(71));
        // A new message and a refresh: the older page stays in front.
        m_inbox->addMessage(QStringLiteral("long"), InboxRecords::textMessage(121, "new"), false);
        // The newest page is now 72 to 121. It is merged with what was loaded, giving 21 to 121,
        // which is 101 messages; replacing the list would leave 50.
        AsyncWait::wait(m_store->conversation()->loadMessages(QStringLiteral("long"), true));
        QCOMPARE(m_store->conversation()->messages().size(), 101);
        QCOMPARE(m_store->conversation()->messages().constFirst().id, 21.0);
        QCOMPARE(m_store->conversation()->messages().constLast().id, 121.0);
        QCOMPARE(m_store->conversation()->messageList()->count(), 101);
    }

    void aSlowLoadForAnotherThreadNeverShows()
    {
        putThread("a", 2);
        putThread("b", 1);
        loadThreads();
        // The scripted reply goes to the next request for messages, which is the one for a; b gets
        // the peer's normal reply.
        m_inbox->scriptNext(RelayInboxPeer::Route::Messages,
                            {RelayPeerReply::json(200, json::array({InboxRecords::textMessage(9, "from a")})).afterMs(300)});
        m_store->conversation()->openThread(QStringLiteral("a"));
        m_store->conversation()->openThread(QStringLiteral("b"));
        QTRY_COMPARE(m_inbox->readMarks().size(), 1);
        // Waits beyond the 300 ms of the delay, so the reply for a has had time to arrive. Without
        // this the checks could pass simply by running before it.
        TestWait::run(500);
        QCOMPARE(m_store->conversation()->openSlug(), std::optional<QString>(QStringLiteral("b")));
        QCOMPARE(m_store->conversation()->messages().size(), 1);
        QCOMPARE(m_store->conversation()->messages().constFirst().body, QStringLiteral("message 1"));
    }

    void repliesLandInTheirOwnThread()
    {
        putThread("a", 1);
        putThread("b", 1);
        loadThreads();
        m_store->conversation()->openThread(QStringLiteral("a"));
        QTRY_COMPARE(m_store->conversation()->messagesState().kind(), LoadState::Kind::Loaded);
        // Text made of spaces and line breaks alone is not sent, so no sending state begins.
        m_store->conversation()->sendReply(QStringLiteral("  \n "));
        QVERIFY(!m_store->conversation()->isSendingReply());
        m_store->conversation()->sendReply(QStringLiteral("  go ahead \n"));
        QVERIFY(m_store->conversation()->isSendingReply());
        // Called while the first reply is under way, this one is ignored, not queued: the peer
        // ends up with a single reply.
        m_store->conversation()->sendReply(QStringLiteral("again"));
        QTRY_VERIFY(!m_store->conversation()->isSendingReply());
        QCOMPARE(m_inbox->replies().size(), 1);
        // The text is trimmed before it is sent, and the same trimmed text ends the open thread.
        QCOMPARE(m_inbox->replies().constFirst().text, QStringLiteral("go ahead"));
        QCOMPARE(m_store->conversation()->messages().constLast().body, QStringLiteral("go ahead"));
        m_inbox->scriptNext(RelayInboxPeer::Route::Reply, {RelayPeerReply::json(500, {{"error", "no"}})});
        m_store->conversation()->sendReply(QStringLiteral("lost"));
        // Unlike a refused read mark or deletion, this message does not include the relay's own
        // error text.
        QTRY_COMPARE(m_store->conversation()->replyOutcome().text(), QStringLiteral("Couldn't send reply."));
        // Shown already, it is announced again and worded in the new language.
        QSignalSpy announced(m_store->conversation(), &InboxConversationStore::replyOutcomeChanged);
        LanguageManager::shared().setLanguage(QStringLiteral("de"));
        const QString german = m_store->conversation()->replyOutcome().text();
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
        QCOMPARE(german, QStringLiteral("Antwort konnte nicht gesendet werden."));
        QVERIFY(!announced.isEmpty());
    }

    void anOlderDecisionIsPresentedAndPagedBackTo()
    {
        // The decision is the oldest of 160 messages. The thread opens with 111 to 160, so the
        // decision cannot be jumped to straight away.
        json list = json::array({InboxRecords::decisionMessage(1, "Old question?")});
        for (int id = 2; id <= 160; ++id)
            list.push_back(InboxRecords::textMessage(id, "m"));
        m_inbox->putThread(InboxRecords::threadJson("ops", "Ops", 1, 0, 1));
        m_inbox->setMessages(QStringLiteral("ops"), list);
        AsyncWait::wait(m_store->decisions()->refreshOpenDecisions());
        QCOMPARE(m_store->decisions()->openDecisions().size(), 1);
        // The jump is pending at once. When the loaded page turns out not to hold message 1, the
        // jump is dropped and the decision is presented by itself.
        m_store->decisions()->openDecisionAt(0);
        // The extra parentheses keep the commas inside the braces from being taken as separate
        // macro arguments.
        QCOMPARE(m_store->decisions()->pendingDecisionJump(), (std::optional<InboxDecisionRef>(InboxDecisionRef{"ops", 1})));
        QTRY_VERIFY(m_store->decisions()->presentedDecision().has_value());
        QVERIFY(!m_store->decisions()->pendingDecisionJump());
        // Loads older pages until message 1 is in the list: 61, then 11, then 1 is the first id.
        // The presented decision then turns back into a pending jump.
        AsyncWait::wait(m_store->decisions()->pageBackToPresentedDecision());
        QVERIFY(!m_store->decisions()->presentedDecision());
        QCOMPARE(m_store->decisions()->pendingDecisionJump(), (std::optional<InboxDecisionRef>(InboxDecisionRef{"ops", 1})));
        QCOMPARE(m_store->conversation()->messages().constFirst().id, 1.0);
        // Only the thread and message that the jump names can use it up: id 2 leaves it pending,
        // id 1 clears it.
        m_store->decisions()->consumeDecisionJump(QStringLiteral("ops"), 2);
        QVERIFY(m_store->decisions()->pendingDecisionJump());
        m_store->decisions()->consumeDecisionJump(QStringLiteral("ops"), 1);
        QVERIFY(!m_store->decisions()->pendingDecisionJump());
    }
};

VORLIX_TEST_MAIN_APP(InboxThreadTest)
#include "InboxThreadTest.moc"
