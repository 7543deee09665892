// Answering decision cards through the Inbox store as the app makes it,
// against the relay peer: a card answered twice, from one page or two, is
// posted once, also while a load begun before the answer comes back; a
// card at its deadline by this computer's clock is refused
// without a post; every way an answer fails is recorded as its kind; and the
// account's token never reaches the log.

#include "InboxAccount.h"
#include "InboxRecords.h"
#include "support/AppFixture.h"
#include "support/AppTestMain.h"
#include "support/AsyncWait.h"
#include "support/TestWait.h"

#include <Foundation/RelayFailure.h>
#include <Inbox/DecisionAnswerFailure.h>
#include <Inbox/DecisionAnswerFlights.h>
#include <Inbox/InboxStore.h>
#include <relay/RelayInboxPeer.h>
#include <RelayClientCore/RelayError.h>
#include <RelayClientCore/RelayTransportError.h>

#include <QTest>

using nlohmann::json;

namespace {

// A Qt message handler is a plain function without a context argument, so the lines it catches
// have to go to a variable at file level.
QStringList g_log;

// Keeps each message and passes none on, so nothing is printed while it is installed.
void recordLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_log << message;
}

} // namespace

// Each case gets a new app, relay peer and signed-in account from init, opens one or more pages
// with openedStore, answers through a store's decisions() and then compares what the peer received
// with what the store shows.
class InboxDecisionAnsweringTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;
    // Built on the relay that m_app owns, so it has to go first. Members are destroyed in reverse
    // order, which gives the same order as cleanup: pages, peer, app.
    std::unique_ptr<RelayInboxPeer> m_inbox;
    // One object per opened store, standing for the page it was created for. They are kept until
    // cleanup, because the cases hold plain pointers to the stores.
    std::vector<std::unique_ptr<QObject>> m_pages;
    // Kept to be searched for in the log later.
    QString m_token;

    // Opens a new page on the thread "ops" and returns its store once both messages are in, or
    // null if they don't arrive within ten seconds. The deadline counts only on a case's first
    // call, since later calls find the thread already there.
    InboxStore *openedStore(const std::string &deadline = {})
    {
        // Filled once per case: filling it again for a second page would put the card back as open
        // and undo an answer already given.
        if (!m_inbox->hasThread(QStringLiteral("ops"))) {
            m_inbox->putThread(InboxRecords::threadJson("ops", "Ops", 1, 0, 1));
            m_inbox->setMessages(QStringLiteral("ops"),
                                 json::array({InboxRecords::textMessage(1, "hello"),
                                              InboxRecords::decisionMessage(2, "Ship the fix?", deadline)}));
        }
        m_pages.push_back(std::make_unique<QObject>());
        InboxStore *store = m_app->context().inboxPages.createStore(m_pages.back().get());
        store->conversation()->openThread(QStringLiteral("ops"));
        if (!TestWait::until([&] { return store->conversation()->messages().size() == 2; }, 10000))
            return nullptr;
        return store;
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
        // Signed in before any page opens, and the peer is given the same token, so that the
        // stores' requests carry the one it knows.
        m_token = InboxAccount::signIn();
        m_inbox->setBearerToken(m_token.toUtf8());
    }
    void cleanup()
    {
        // The pages go first, while the app still exists, and then no answer may be left
        // registered as under way. An entry that outlived its page would show here.
        m_pages.clear();
        QVERIFY(m_app->context().inboxPages.flights().isEmpty());
        m_inbox.reset();
        m_app.reset();
    }

    void aDecisionAnsweredTwiceSendsOneAnswer()
    {
        InboxStore *first = openedStore();
        InboxStore *second = openedStore();
        QVERIFY(first && second);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // All three calls are made before any is waited for, so the second and third meet an
        // answer that is still out. The second repeats the choice on the same page, the third
        // picks B on another page, which shows that the guard spans pages.
        auto a = first->decisions()->answerDecision(QStringLiteral("ops"), 2, QStringLiteral("A"), now);
        auto b = first->decisions()->answerDecision(QStringLiteral("ops"), 2, QStringLiteral("A"), now);
        auto c = second->decisions()->answerDecision(QStringLiteral("ops"), 2, QStringLiteral("B"), now);
        AsyncWait::wait(std::move(a));
        AsyncWait::wait(std::move(b));
        AsyncWait::wait(std::move(c));
        QCOMPARE(m_inbox->answers().size(), 1);
        // The first choice wins; B is neither posted nor queued behind it.
        QCOMPARE(m_inbox->answers().constFirst().key, QStringLiteral("A"));
        // The name this computer sends with an answer. DecisionBlockRules recognises the same name
        // when it words an answer as given here.
        QCOMPARE(m_inbox->answers().constFirst().device, QStringLiteral("Mac"));
        // The answered card is in place; a later choice sends nothing.
        const InboxMessage &card = first->conversation()->messages().constLast();
        QCOMPARE(card.payload->decision->state, InboxDecision::State::Decided);
        AsyncWait::wait(first->decisions()->answerDecision(QStringLiteral("ops"), 2, QStringLiteral("B"), now));
        QCOMPARE(m_inbox->answers().size(), 1);
        // A choice that is dropped because the card is taken isn't a failure, and the user is
        // shown none.
        QVERIFY(first->decisions()->decisionFailures().isEmpty());
    }

    // A load under way as the answer goes out (the thread's newest page, or
    // the open decisions) comes back with the card still open: it is not
    // applied, the card stays answered, and a second choice posts nothing.
    void aLoadUnderWayNeverReopensAnAnsweredCard_data()
    {
        QTest::addColumn<bool>("thread");
        QTest::newRow("the thread's newest page") << true;
        QTest::newRow("the open decisions") << false;
    }
    void aLoadUnderWayNeverReopensAnAnsweredCard()
    {
        QFETCH(bool, thread);
        InboxStore *store = openedStore();
        QVERIFY(store);
        AsyncWait::wait(store->decisions()->refreshOpenDecisions());
        // Confirms that the card is listed as open to begin with; otherwise the empty list at the
        // end would prove nothing.
        QCOMPARE(store->decisions()->openDecisions().size(), 1);
        const auto messageGets = [&] { return m_inbox->paths("GET").filter(QStringLiteral("/messages")).size(); };
        // Opening the thread has already fetched messages, so the wait below needs a count to
        // start from.
        const qsizetype before = messageGets();
        // The page as it is now, newest first, handed out slowly.
        const json unanswered = json::array({InboxRecords::decisionMessage(2, "Ship the fix?"), InboxRecords::textMessage(1, "hello")});
        // Takes the place of the next messages reply in both rows, since refreshing the open
        // decisions reads messages as well. The delay of 1500 ms leaves time for the answer to
        // finish first.
        m_inbox->scriptNext(RelayInboxPeer::Route::Messages, {RelayPeerReply::json(200, unanswered).afterMs(1500)});
        QCoro::Task<> loading = thread ? store->conversation()->loadMessages(QStringLiteral("ops"), true) : store->decisions()->refreshOpenDecisions();
        // The answer may go out only after this request has reached the peer. Sent earlier, it
        // would come before the load, and the case of a load already under way wouldn't be tested.
        QTRY_VERIFY(messageGets() > before);

        const QDateTime now = QDateTime::currentDateTimeUtc();
        AsyncWait::wait(store->decisions()->answerDecision(QStringLiteral("ops"), 2, QStringLiteral("A"), now));
        // Now the old page arrives, with the card still open in it, after the store has marked it
        // answered.
        AsyncWait::wait(std::move(loading));
        QCOMPARE(store->conversation()->messages().constLast().payload->decision->state, InboxDecision::State::Decided);
        QVERIFY(store->decisions()->openDecisions().isEmpty());
        AsyncWait::wait(store->decisions()->answerDecision(QStringLiteral("ops"), 2, QStringLiteral("B"), now));
        QCOMPARE(m_inbox->answers().size(), 1);
        // Counts requests and not just recorded answers, so a second post that the peer turned
        // down would show too.
        QCOMPARE(m_inbox->paths("POST").filter(QStringLiteral("/decision")).size(), 1);
    }

    void anAnswerAtItsDeadlineIsRefusedHere()
    {
        // The time of answering is an argument, so the deadline can lie an hour ahead and nothing
        // has to wait for it. Writing it as ISODate cuts the milliseconds: 12:00:00.700 becomes
        // 12:00:00, so answering at due is never before the deadline.
        const QDateTime due = QDateTime::currentDateTimeUtc().addSecs(3600);
        InboxStore *store = openedStore(due.toString(Qt::ISODate).toStdString());
        QVERIFY(store);
        AsyncWait::wait(store->decisions()->answerDecision(QStringLiteral("ops"), 2, QStringLiteral("A"), due));
        QCOMPARE(m_inbox->answers().size(), 0);
        const InboxDecisionRef ref{"ops", 2};
        QCOMPARE(store->decisions()->decisionFailures().value(ref), DecisionAnswerFailure::Kind::Expired);
        // Expired stays: another option sends nothing either.
        AsyncWait::wait(store->decisions()->answerDecision(QStringLiteral("ops"), 2, QStringLiteral("B"), due.addSecs(-7200)));
        QCOMPARE(m_inbox->answers().size(), 0);
        // Before the deadline it goes.
        InboxStore *other = openedStore();
        // The thread and its deadline are the same, but this page has no recorded failure, so the
        // mark belongs to one store. A second before due is still in time, even with the
        // milliseconds cut: 11:59:59.700 against 12:00:00.
        AsyncWait::wait(other->decisions()->answerDecision(QStringLiteral("ops"), 2, QStringLiteral("A"), due.addSecs(-1)));
        QCOMPARE(m_inbox->answers().size(), 1);
    }

    // Choices that fit no open card are dropped before any request, and they aren't recorded as
    // failures, since there is no card to show one on.
    void ignoredChoicesLeaveNoTrace()
    {
        InboxStore *store = openedStore();
        QVERIFY(store);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        AsyncWait::wait(store->decisions()->answerDecision(QStringLiteral("ops"), 2, QStringLiteral("Z"), now));  // no such option
        AsyncWait::wait(store->decisions()->answerDecision(QStringLiteral("ops"), 1, QStringLiteral("A"), now));  // not a card
        AsyncWait::wait(store->decisions()->answerDecision(QStringLiteral("other"), 2, QStringLiteral("A"), now));  // not open
        QCOMPARE(m_inbox->answers().size(), 0);
        QVERIFY(store->decisions()->decisionFailures().isEmpty());
    }

    void failuresAreRecordedByKind_data()
    {
        QTest::addColumn<int>("status");  // 0: the connection drops
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("serverState");  // the card after the failure ("" as it was)
        QTest::addColumn<int>("kind");
        using Kind = DecisionAnswerFailure::Kind;
        QTest::newRow("expired") << 409 << QByteArray(R"({"error":"late","reason":"decision_expired"})") << ""
                                 << int(Kind::Expired);
        // The body gives no reason, so the kind comes from the card as it stands on the relay
        // afterwards: decided there means that someone else was first.
        QTest::newRow("already decided") << 400 << QByteArray(R"({"error":"decision not open"})") << "decided"
                                         << int(Kind::AlreadyDecided);
        QTest::newRow("withdrawn") << 400 << QByteArray(R"({"error":"gone","reason":"decision_withdrawn"})")
                                   << "withdrawn" << int(Kind::Withdrawn);
        // The same reply as for "already decided", but the relay's card is still open, so all that
        // can be said is that the answer didn't go through.
        QTest::newRow("not open, but open again") << 400 << QByteArray(R"({"error":"decision not open"})") << ""
                                                  << int(Kind::Unavailable);
        QTest::newRow("refused") << 500 << QByteArray(R"({"error":"boom"})") << "" << int(Kind::Unavailable);
        QTest::newRow("offline") << 0 << QByteArray() << "" << int(Kind::Offline);
    }
    void failuresAreRecordedByKind()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, serverState);
        QFETCH(int, kind);
        InboxStore *store = openedStore();
        QVERIFY(store);
        const RelayPeerReply reply = status == 0 ? RelayPeerReply::drop() : RelayPeerReply::jsonText(status, body);
        m_inbox->scriptNext(RelayInboxPeer::Route::Decision, {reply});
        // Changed only after the page has loaded, so the store still shows an open card and does
        // send the answer.
        if (!serverState.isEmpty()) {
            // Meanwhile the card changed on the relay.
            json card = InboxRecords::decisionMessage(2, "Ship the fix?");
            card["payload"]["decision"]["state"] = serverState.toStdString();
            if (serverState == QLatin1String("decided"))
                card["payload"]["decision"]["answer"] = {{"k", "B"}, {"atMs", 1700000000000.0}, {"device", "iPhone"}};
            m_inbox->setMessages(QStringLiteral("ops"), json::array({InboxRecords::textMessage(1, "hello"), card}));
        }
        AsyncWait::wait(store->decisions()->answerDecision(QStringLiteral("ops"), 2, QStringLiteral("A"), QDateTime::currentDateTimeUtc()));
        QCOMPARE(int(store->decisions()->decisionFailures().value(InboxDecisionRef{"ops", 2})), kind);
        // A failed answer must also leave the set of answers under way, or the card would stay
        // busy for good.
        QVERIFY(store->decisions()->answeringDecisionIDs().isEmpty());
        // The store had the card as open, so this state can only have come from reading it again
        // after the failure.
        if (!serverState.isEmpty())
            QCOMPARE(InboxDecision::wireValue(store->conversation()->messages().constLast().payload->decision->state), serverState);
    }

    // Classified directly, without the peer, because a real timeout would have to be waited for.
    // Qt reports a request that ran out of time as a cancelled operation, and this must not be
    // taken for a lost connection, which is Offline.
    void aTimedOutAnswerIsATimeout()
    {
        const auto failure = RelayFailure::from(std::make_exception_ptr(
            RelayTransportError(QNetworkReply::OperationCanceledError, QStringLiteral("timed out"))));
        QCOMPARE(DecisionAnswerFailure::classify(failure), DecisionAnswerFailure::Kind::Timeout);
        const auto lost = RelayFailure::from(std::make_exception_ptr(
            RelayTransportError(QNetworkReply::RemoteHostClosedError, QStringLiteral("closed"))));
        QCOMPARE(DecisionAnswerFailure::classify(lost), DecisionAnswerFailure::Kind::Offline);
    }

    void theTokenNeverReachesTheLog()
    {
        // The list is global and could still hold lines from an earlier run.
        g_log.clear();
        // Installed before the page opens, so that the lines from loading are searched as well as
        // those from answering.
        QtMessageHandler previous = qInstallMessageHandler(recordLog);
        InboxStore *store = openedStore();
        // The answer is made to fail so that whatever is logged about a failure is part of the
        // search.
        m_inbox->scriptNext(RelayInboxPeer::Route::Decision, {RelayPeerReply::json(500, {{"error", "boom"}})});
        if (store)
            AsyncWait::wait(store->decisions()->answerDecision(QStringLiteral("ops"), 2, QStringLiteral("A"),
                                                  QDateTime::currentDateTimeUtc()));
        qInstallMessageHandler(previous);
        // Checked only now: QVERIFY returns from the test when it fails, and doing that earlier
        // would leave the recording handler installed for the cases that follow.
        QVERIFY(store);
        for (const QString &line : g_log)
            QVERIFY2(!line.contains(m_token) && !line.contains(QStringLiteral("|ops|")), qPrintable(line));
    }
};

VORLIX_TEST_MAIN_APP(InboxDecisionAnsweringTest)
#include "InboxDecisionAnsweringTest.moc"
