// The Inbox page in the app's own main window, against the relay peer: the
// page opened from the rail shows the threads with the open decision above
// them; a decision opened from the header is answered on its card in two
// steps (Escape drops a pick, Send posts it) and reaches the relay once; a
// change pushed on the stream shows without a reload; deleting a thread asks
// first; files and the signed-out panel; a thread opens at its newest
// message and a decision jump lands on its card, both on screen; long
// unbroken messages let the list rest; the rows' ages follow a language
// switch; outside texts read in their written order. Rendered light and dark
// for review.

#include "InboxAccount.h"
#include "InboxRecords.h"
#include "support/AppFixture.h"
#include "support/MadeItems.h"
#include "support/AppTestMain.h"
#include "support/QmlRenderer.h"
#include "support/TestWait.h"

#include <Foundation/LanguageManager.h>
#include <Inbox/InboxStore.h>
#include <UiKit/ThemeManager.h>
#include <relay/RelayInboxPeer.h>

#include <QFile>
#include <QQuickItem>
#include <QRegularExpression>
#include <QAccessible>
#include <QScopeGuard>
#include <QTest>
#include <QWheelEvent>

using nlohmann::json;
using namespace std::chrono_literals;

class InboxPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;
    std::unique_ptr<RelayInboxPeer> m_inbox;

    // The store of the page made last, or null before a page exists. The app makes it when the
    // page opens, so tests reach it here and do not create their own.
    InboxStore *store() const
    {
        const QList<InboxStore *> stores = m_app->context().inboxPages.stores();
        return stores.isEmpty() ? nullptr : stores.constLast();
    }

    // The first item of that name that is on screen (cards share their controls' names).
    static QQuickItem *visibleNamed(QQuickItem *root, const QString &name)
    {
        // An item that is not visible ends the search of its whole subtree. Null is accepted, so
        // lookups can be nested: a missing outer item gives a missing inner one. Visible here
        // means Qt's flag; a row scrolled out of the list may still be found, which is why
        // wholeInView() exists.
        if (!root || !root->isVisible())
            return nullptr;
        // The item itself is tested before its children, so of two nested items with one name the
        // outer one is returned.
        if (root->objectName() == name)
            return root;
        for (QQuickItem *child : root->childItems()) {
            if (QQuickItem *found = visibleNamed(child, name))
                return found;
        }
        return nullptr;
    }
    // Searches the window afresh on each call. Rows can be destroyed when a list scrolls or
    // reloads, so look an item up again after such a step instead of keeping the pointer.
    QQuickItem *shown(const QString &name) const
    {
        // Null before the window exists, which lets the QTRY macros poll with it from the start.
        return m_app->window() ? visibleNamed(m_app->window()->contentItem(), name) : nullptr;
    }

    void render(const QString &name)
    {
        // The page has faded in.
        QQuickItem *layer = m_app->item(QStringLiteral("pageLayer"));
        // A picture taken during the fade would show a half-transparent page.
        QTRY_VERIFY(layer && layer->opacity() == 1.0);
        for (const char *scheme : {"light", "dark"}) {
            ThemeManager::shared()->setPreferenceName(QString::fromLatin1(scheme));
            // The new colours need a turn of the event loop and a frame before the grab.
            TestWait::run(50);
            // For the name "threads" this writes inbox-threads-light.png and
            // inbox-threads-dark.png.
            QmlRenderer::saveToTestOutput(QmlRenderer::grab(m_app->window()),
                                          QStringLiteral("inbox-%1-%2.png").arg(name, QString::fromLatin1(scheme)));
        }
        // Back to light, so the steps after a render run in the same scheme whichever was drawn
        // last.
        ThemeManager::shared()->setPreferenceName(QStringLiteral("light"));
    }

    // The data the tests start from. Times are offsets from the present, so the ages on the rows
    // stay the same from run to run. Several tests depend on these numbers: the ages in
    // rowAgesFollowTheLanguage(), the one open decision in the count of a thousand, and the sizes
    // and names in shortNamesAndLargeSizesShowWhole().
    void seed()
    {
        const double now = InboxRecords::nowMs();
        // The last argument is the number of open decisions, 1 here for message 7 below.
        m_inbox->putThread(InboxRecords::threadJson("release-bot", "Release Bot", now - 3 * 3600 * 1000.0, 0, 1));
        json ops = InboxRecords::threadJson("ops", "Ops Manager", now - 120000, 2, 0);
        ops["paneId"] = "%12";
        ops["paneLabel"] = "ops · main";
        ops["waitingCount"] = 1;
        m_inbox->putThread(ops);
        json ended = InboxRecords::threadJson("nightly", "Nightly", now - 5 * 86400 * 1000.0);
        ended["ended"] = true;
        m_inbox->putThread(ended);
        // A short name next to a waiting count, which must not squeeze the name into an ellipsis.
        json opsShort = InboxRecords::threadJson("ops-short", "Ops", now - 240000, 1, 0);
        opsShort["waitingCount"] = 2;
        m_inbox->putThread(opsShort);
        m_inbox->putThread(InboxRecords::threadJson("long-thread", "Long Thread Agent", now - 260000, 3, 0));

        // Slug and message id together name the row in the strip: "inbox-decision-release-bot:7".
        json decision = InboxRecords::decisionMessage(7, "Ship 2.4.1 to the App Store today?", "", now - 600000);
        decision["payload"]["summary"] = "The release passed every check; one flaky test was retried.";
        decision["payload"]["sections"] = {{{"heading", "A) Ship now"}, {"content", "repeats the option"}},
                                           {{"heading", "Risk"}, {"content", "Low: no schema change."}}};
        json progress{{"id", 5}, {"kind", "report"}, {"title", "PROGRESS \u00B7 Release 2.4.1"},
                      {"createdAtMs", now - 3 * 3600 * 1000.0},
                      {"payload", {{"card", "progress"},
                                   {"summary", "Tests green on all platforms."},
                                   {"facts", {{{"label", "Tests"}, {"value", "1,204 passed"}, {"tone", "ok"}},
                                              {{"label", "Flaky"}, {"value", "1 retried"}, {"tone", "warn"}}}},
                                   {"artifacts", {{{"label", "Build"}, {"ref", "ci/2417"}, {"kind", "link"}}}}}}};
        json question = InboxRecords::textMessage(6, "Can you check the release notes before I ship?", "in", now - 7200000);
        json reply = InboxRecords::textMessage(8, "Looks good, go ahead.", "out", now - 300000);
        // The two sides point at each other: message 8 lists card 9 as its answer, and card 9
        // gives 8 in "re". Change one id and the other has to follow.
        reply["answer"] = {{"state", "answered"}, {"cardIds", {9}}};
        json answer{{"id", 9}, {"kind", "report"}, {"createdAtMs", now - 200000},
                    {"payload", {{"re", 8}, {"summary", "Shipping now."}, {"facts", {{{"label", "ETA"}, {"value", "10 min"}}}}}}};
        // Oldest first, in step with the ids 5 to 9 and with their times.
        m_inbox->setMessages(QStringLiteral("release-bot"), json::array({progress, question, decision, reply, answer}));
        m_inbox->setMessages(QStringLiteral("ops"), json::array({InboxRecords::textMessage(1, "Disk at 91% on build-2", "in", now - 180000),
                                                                 InboxRecords::textMessage(2, "Cleaned caches.", "in", now - 120000)}));
        // `now` is a double, so the times are cast to be written as JSON integers.
        m_inbox->setNotifications(json::array(
            {{{"id", "f1"}, {"title", "release-notes.pdf"}, {"kind", "file"}, {"createdAtMs", int64_t(now - 60000)},
              {"payload", {{"token", "tok-1"}, {"filename", "release-notes.pdf"}, {"size", 248000}, {"mimeType", "application/pdf"}}}},
             {{"id", "f2"}, {"title", "disk.img"}, {"kind", "file"}, {"createdAtMs", int64_t(now - 70000)},
              {"payload", {{"token", "tok-2"}, {"filename", "disk.img"}, {"size", int64_t(5) << 30}, {"mimeType", "application/zip"}}}},
             {{"id", "n1"}, {"title", "Build finished"}, {"body", "ci/2417 passed in 14 min"}, {"kind", "task_done"},
              {"createdAtMs", int64_t(now - 90000)}, {"payload", {{"paneId", "%12"}, {"paneLabel", "ops · main"}}}}}));
        // Content exists for "tok-1" alone; "f2" is there to be listed, not opened.
        m_inbox->putFile(QStringLiteral("tok-1"), "%PDF-1.4\n", "application/pdf",
                         QByteArray(R"(attachment; filename="release-notes.pdf")"));
    }

    // A thread of `count` messages of mixed heights (every seventh one runs
    // over several lines), newest last, with an open decision at `decisionId`
    // (none for 0).
    void putLongThread(const std::string &slug, int count, int decisionId)
    {
        // This fills the peer and does not tell the page; the caller has to load the store before
        // the thread appears.
        const double now = InboxRecords::nowMs();
        json list = json::array();
        for (int id = 1; id <= count; ++id) {
            // One minute apart, the newest one minute old: of 180 messages, id 180 is 1 minute old
            // and id 1 is 180 minutes, which agrees with the thread's own time below.
            const double at = now - (count - id + 1) * 60000.0;
            // Ids start at 1, so a `decisionId` of 0 matches none.
            if (id == decisionId) {
                list.push_back(InboxRecords::decisionMessage(id, "Approve migration " + std::to_string(id) + "?", "", at));
                continue;
            }
            std::string body = "message " + std::to_string(id);
            // Sixty repeats of 26 characters add 1,560, enough to wrap. A list view estimates its
            // length from the rows it has made, so uneven heights make landing on an exact row
            // hard, as in real threads.
            if (id % 7 == 0) {
                for (int word = 0; word < 60; ++word)
                    body += " and the build log went on";
            }
            list.push_back(InboxRecords::textMessage(id, body, id % 5 == 0 ? "out" : "in", at));
        }
        // The count of open decisions has to agree with the messages, or the thread would announce
        // a decision it does not hold.
        m_inbox->putThread(InboxRecords::threadJson(slug, slug, now - 60000.0, 0, decisionId > 0 ? 1 : 0));
        m_inbox->setMessages(QString::fromStdString(slug), list);
    }

    // Whether the row of message `id` is on screen, whole, in the message list.
    bool wholeInView(double id) const
    {
        QQuickItem *list = shown(QStringLiteral("inboxMessageList"));
        // The search stays inside the message list. The double prints without a fraction: 180.0
        // gives "inbox-row-180".
        QQuickItem *row = list ? visibleNamed(list, QStringLiteral("inbox-row-") + QString::number(id)) : nullptr;
        // A row without height has been made but not laid out, and its place means nothing yet.
        if (!row || row->height() <= 0)
            return false;
        // In the list's own coordinates the visible part runs from 0 to its height, however far
        // the content is scrolled.
        const QRectF where = row->mapRectToItem(list, QRectF(0, 0, row->width(), row->height()));
        // Half a pixel of tolerance for fractional positions. A row taller than the list can never
        // pass, so use this for messages that fit.
        return where.top() >= -0.5 && where.bottom() <= list->height() + 0.5;
    }

private Q_SLOTS:
    void init()
    {
        // A list that keeps laying itself out hangs the app: never, on this page.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("polish\\(\\) loop")));
        AppFixture::Options options;
        options.startDaemon = false;
        options.relay = true;
        m_app = std::make_unique<AppFixture>(options);
        QString why;
        QVERIFY2(m_app->start(&why), qPrintable(why));
        m_inbox = std::make_unique<RelayInboxPeer>(m_app->relay());
        m_inbox->setBearerToken(InboxAccount::signIn().toUtf8());
        // In milliseconds. Regular lines keep a quiet stream from being taken for a dead one and
        // replaced during a longer test.
        m_inbox->setKeepAlive(1000);
        // Before the window is shown, so the page's first load already finds the data.
        seed();
        QVERIFY(m_app->showMainWindow());
        m_app->showSurface(QStringLiteral("inbox"));
    }
    void cleanup()
    {
        m_app.reset();
        m_inbox.reset();
        // The language is shared by the whole process. Restoring it here also covers a test that
        // failed before its own switch back.
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
    }

    void theDecisionIsAnsweredOnItsCardOnce()
    {
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("inbox-thread-release-bot")), 10000);
        QTRY_VERIFY(shown(QStringLiteral("inbox-decision-release-bot:7")));
        QVERIFY(m_inbox->waitForOpenStreams(1));
        render(QStringLiteral("threads"));

        // The count in the header leads to the card in its thread, with no click on a thread row.
        m_app->click(shown(QStringLiteral("inbox-decision-count")));
        QTRY_VERIFY(shown(QStringLiteral("decision-option-A")));
        // A pick waits for Send; Escape drops it.
        m_app->click(shown(QStringLiteral("decision-option-A")));
        QTRY_VERIFY(shown(QStringLiteral("decision-send")));
        render(QStringLiteral("thread"));
        // Sent to the window, as a user would press it, not to the card.
        QTest::keyClick(m_app->window(), Qt::Key_Escape);
        QTRY_VERIFY(!shown(QStringLiteral("decision-send")));
        // Neither picking nor dropping the pick has posted anything.
        QCOMPARE(m_inbox->answers().size(), 0);
        m_app->click(shown(QStringLiteral("decision-option-A")));
        QTRY_VERIFY(shown(QStringLiteral("decision-send")));
        m_app->click(shown(QStringLiteral("decision-send")));
        QTRY_COMPARE(m_inbox->answers().size(), 1);
        QCOMPARE(m_inbox->answers().constFirst().key, QStringLiteral("A"));
        // The decided card shows its answer, and nothing can be picked any more.
        QTRY_VERIFY(shown(QStringLiteral("decision-server-state")));
        // The option is still shown but disabled, so the card keeps telling what the choice was.
        QVERIFY(!shown(QStringLiteral("decision-option-A"))->isEnabled());
        // Time for a second post to arrive; the count is then compared again.
        TestWait::run(300);
        QCOMPARE(m_inbox->answers().size(), 1);
        render(QStringLiteral("answered"));
    }

    // Where the user lands is on screen, and stays there while the rows
    // settle: a thread opens with its newest message whole in view; a
    // decision opened from the strip is in view, also when the thread's
    // messages were cached, and is not left for the newest message a moment later.
    void theUserLandsWhereTheyAsked_data()
    {
        // `how` selects the path taken below, `target` is the id of the message that must end up
        // in view.
        QTest::addColumn<QString>("how");
        QTest::addColumn<double>("target");
        QTest::newRow("a 180-message thread opens at its newest") << QStringLiteral("open") << 180.0;
        // Message 160 is twenty above the newest, so a view that slips to the end loses it and the
        // test notices.
        QTest::newRow("a decision jump") << QStringLiteral("jump") << 160.0;
        QTest::newRow("a decision jump into a cached thread") << QStringLiteral("jump cached") << 160.0;
    }
    void theUserLandsWhereTheyAsked()
    {
        QFETCH(QString, how);
        QFETCH(double, target);
        // The page is already open with the seeded threads, hence the explicit load() below.
        putLongThread("long", 180, 160);
        InboxStore *inbox = store();
        QVERIFY(inbox);
        inbox->load();
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("inbox-thread-long")), 10000);
        // Visiting the thread first and going back leaves its messages in the store, so the jump
        // meets a list that is there at once and has no load to wait for.
        if (how == QLatin1String("jump cached")) {
            m_app->click(shown(QStringLiteral("inbox-thread-long")));
            QTRY_VERIFY_WITH_TIMEOUT(wholeInView(180), 10000);
            m_app->click(shown(QStringLiteral("inbox-thread-back")));
            // The strip is back on screen before the click that follows.
            QTRY_VERIFY(shown(QStringLiteral("inbox-decision-long:160")));
        }
        if (how == QLatin1String("open")) {
            m_app->click(shown(QStringLiteral("inbox-thread-long")));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("inbox-decision-long:160")), 10000);
            m_app->click(shown(QStringLiteral("inbox-decision-long:160")));
        }
        // Reaching the place is only half of the test; the wait and second look below prove that
        // it is kept.
        QTRY_VERIFY_WITH_TIMEOUT(wholeInView(target), 10000);
        // Once the thread has loaded and the jump is used, the place holds.
        QTRY_VERIFY_WITH_TIMEOUT(inbox->conversation()->messagesState().isLoaded() && !inbox->decisions()->hasPendingDecisionJump(), 10000);
        // Rows settle and late answers arrive in this time; either could move the list off the
        // target.
        TestWait::run(600);
        QVERIFY(wholeInView(target));

        // The user's own scrolling ends the landing: the wheel moves the list, and it stays moved.
        QQuickItem *messages = shown(QStringLiteral("inboxMessageList"));
        // The list's scroll offset after landing, the mark that the scrolling is measured against.
        const double landed = messages->property("contentY").toDouble();
        // In scene coordinates, because the wheel events go to the window and must fall on the
        // list.
        const QPoint middle = messages->mapToScene(QPointF(messages->width() / 2, messages->height() / 2)).toPoint();
        for (int notch = 0; notch < 3; ++notch) {
            // An angle of 120 is one notch, and positive turns towards older messages. The pixel
            // delta stays empty, as with a plain mouse wheel.
            QWheelEvent wheel(middle, m_app->window()->mapToGlobal(middle), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(m_app->window(), &wheel);
        }
        // More than 50 pixels up and at rest, so a list still gliding is not measured.
        QTRY_VERIFY(messages->property("contentY").toDouble() < landed - 50 && !messages->property("moving").toBool());
        TestWait::run(300);
        // Had the landing still been active, it would have pulled the list back by now.
        QVERIFY(messages->property("contentY").toDouble() < landed - 50);
    }

    // Long unbroken messages among wrapped ones, decision jumps, scrolling,
    // an option picked and the window resized: the message list lays itself
    // out and rests (no test of this page may see a polish loop, see init()).
    void longUnbrokenMessagesLetTheListRest()
    {
        const double now = InboxRecords::nowMs();
        json list = json::array();
        for (int id = 1; id <= 60; ++id) {
            // As in putLongThread(), one minute apart: id 60 is one minute old, id 1 an hour.
            const double at = now - (61 - id) * 60000.0;
            // One decision in the middle and one near the end, to jump between far places.
            if (id == 30 || id == 55) {
                list.push_back(InboxRecords::decisionMessage(id, "Merge branch " + std::to_string(id) + "?", "", at));
                continue;
            }
            // Three kinds of body. Ids 11, 22, 33 and 44 become one letter repeated without a
            // space, 2,940 characters for id 11 and 4,260 for id 44, so there is no word to wrap
            // at. Multiples of 7 wrap at spaces, the rest are a few words. Id 55 is a multiple of
            // 11 too, but was taken above as a decision.
            std::string body = "short " + std::to_string(id);
            if (id % 11 == 0)
                body = std::string(size_t(2500 + id * 40), char('a' + id % 26));
            else if (id % 7 == 0)
                for (int word = 0; word < 60; ++word)
                    body += " and the build log went on";
            list.push_back(InboxRecords::textMessage(id, body, id % 4 == 0 ? "out" : "in", at));
        }
        // Two open decisions, matching ids 30 and 55.
        m_inbox->putThread(InboxRecords::threadJson("wide", "Wide", now - 60000.0, 0, 2));
        m_inbox->setMessages(QStringLiteral("wide"), list);
        InboxStore *inbox = store();
        QVERIFY(inbox);
        inbox->load();
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("inbox-decision-wide:55")), 10000);

        m_app->click(shown(QStringLiteral("inbox-decision-wide:55")));
        // The jump is over before the wheel starts, so the two do not compete.
        QTRY_VERIFY_WITH_TIMEOUT(wholeInView(55), 10000);
        QQuickItem *messages = shown(QStringLiteral("inboxMessageList"));
        QVERIFY(messages);
        const QPoint middle = messages->mapToScene(QPointF(messages->width() / 2, messages->height() / 2)).toPoint();
        // Six turns of three notches up, then six down. The short pause after each lets rows be
        // made and measured while the list is still moving.
        for (int turn = 0; turn < 12; ++turn) {
            QWheelEvent wheel(middle, m_app->window()->mapToGlobal(middle), QPoint(), QPoint(0, turn < 6 ? 360 : -360),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(m_app->window(), &wheel);
            TestWait::run(30);
        }
        QTRY_VERIFY(!messages->property("moving").toBool());
        // The wheel may have left the card out of sight. At the end of the list decision 55 is
        // near enough for its options to be found.
        QMetaObject::invokeMethod(messages, "positionViewAtEnd");
        QTRY_VERIFY(shown(QStringLiteral("decision-option-A")));
        // A pick changes the height of the card, one more reason for the list to lay itself out
        // again.
        m_app->click(shown(QStringLiteral("decision-option-A")));
        // Narrower, wider, then between: a new width wraps the texts anew and changes the row
        // heights.
        for (const int width : {760, 1240, 900}) {
            m_app->window()->resize(width, m_app->window()->height());
            TestWait::run(150);
        }
        m_app->click(shown(QStringLiteral("inbox-thread-back")));
        QTRY_VERIFY(shown(QStringLiteral("inbox-decision-wide:30")));
        // A second jump, now far from the end and into messages already loaded.
        m_app->click(shown(QStringLiteral("inbox-decision-wide:30")));
        QTRY_VERIFY_WITH_TIMEOUT(wholeInView(30), 10000);
        // From one end to the other, so the rows are made anew in both directions. No check
        // follows: the warning that init() turns into a failure is what this test watches for.
        QMetaObject::invokeMethod(shown(QStringLiteral("inboxMessageList")), "positionViewAtBeginning");
        TestWait::run(300);
        QMetaObject::invokeMethod(shown(QStringLiteral("inboxMessageList")), "positionViewAtEnd");
        TestWait::run(300);
    }

    // A message of 5 MB (an agent pasting a log): its bubble lays out a
    // bounded part and says so, and "Show all" opens the whole message as a
    // file; the thread stays usable meanwhile.
    void aFiveMegabyteMessageShowsBoundedAndOpensWhole()
    {
        const double now = InboxRecords::nowMs();
        std::string log;
        // The size is tested before a line is added, so the log ends at or just past 5,242,880
        // bytes, on a whole line. Numbered lines make a wrong or missing part show in the
        // comparison.
        for (int line = 0; log.size() < 5u * 1024 * 1024; ++line)
            log += "build step " + std::to_string(line) + ": compiled and linked without a warning\n";
        m_inbox->putThread(InboxRecords::threadJson("paster", "Paster", now - 60000.0, 1, 0));
        // A short message comes first, so the thread holds an ordinary bubble beside the huge one.
        m_inbox->setMessages(QStringLiteral("paster"),
                             json::array({InboxRecords::textMessage(1, "before the log", "in", now - 120000),
                                          InboxRecords::textMessage(2, log, "in", now - 60000)}));
        InboxStore *inbox = store();
        QVERIFY(inbox);
        inbox->load();
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("inbox-thread-paster")), 10000);
        m_app->click(shown(QStringLiteral("inbox-thread-paster")));
        // The bounded bubble may still be taller than the list and then never be whole in view;
        // its button on screen is enough. The wait is long because 5 MB have to be fetched and
        // read.
        QTRY_VERIFY_WITH_TIMEOUT(wholeInView(2) || shown(QStringLiteral("boundedTextShowAll")), 20000);

        // Lookups stay inside row 2, since other bubbles use the same names for their parts.
        QQuickItem *row = visibleNamed(shown(QStringLiteral("inboxMessageList")), QStringLiteral("inbox-row-2"));
        QVERIFY(row);
        QQuickItem *body = visibleNamed(row, QStringLiteral("inbox-message-body"));
        QVERIFY(body);
        const QString laidOut = visibleNamed(body, QStringLiteral("boundedTextShown"))->property("text").toString();
        // The bound is in characters. On failure the length is printed, not the text.
        QVERIFY2(laidOut.size() <= 64 * 1024, qPrintable(QString::number(laidOut.size())));
        // What is laid out is an unchanged beginning of the message; the remark that it was cut is
        // an item of its own, checked next.
        QVERIFY(QString::fromStdString(log).startsWith(laidOut));
        QVERIFY(visibleNamed(body, QStringLiteral("boundedTextNote")));

        m_app->click(visibleNamed(body, QStringLiteral("boundedTextShowAll")));
        // Opening goes through the app's file opener, which records the path here, so no outside
        // program is involved in the check.
        QTRY_COMPARE_WITH_TIMEOUT(m_app->files().opened().size(), 1, 10000);
        QFile opened(m_app->files().opened().constFirst());
        QVERIFY(opened.open(QIODevice::ReadOnly));
        // The whole message byte for byte, taken from the store's text and not from the shortened
        // bubble.
        QVERIFY(opened.readAll() == QByteArray::fromStdString(log));
        QVERIFY(!shown(QStringLiteral("inbox-message-open-error")));
    }

    // A thousand open decisions: the strip makes the rows in sight and
    // scrolls, and the threads under it stay in the window.
    void aThousandOpenDecisionsMakeOnlyTheRowsInSight()
    {
        const double now = InboxRecords::nowMs();
        json list = json::array();
        // One second apart, the newest one second old.
        for (int id = 1; id <= 1000; ++id)
            list.push_back(InboxRecords::decisionMessage(id, "Approve step " + std::to_string(id) + "?", "", now - (1001 - id) * 1000.0));
        m_inbox->putThread(InboxRecords::threadJson("asker", "Asker", now - 1000.0, 0, 1000));
        m_inbox->setMessages(QStringLiteral("asker"), list);
        InboxStore *inbox = store();
        QVERIFY(inbox);
        inbox->load();
        // The extra one is the seeded decision 7 of "release-bot", still open.
        QTRY_COMPARE_WITH_TIMEOUT(inbox->decisions()->openDecisions().size(), 1000 + 1, 20000);
        // Threads stay visible under the strip; a strip as tall as a thousand rows would have
        // pushed them out of the window.
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("inbox-thread-asker")), 10000);
        // The strip makes its first rows once laid out.
        const auto rows = [&] { return madeItems(m_app->window()->contentItem(), QStringLiteral("inbox-decision-asker:")); };
        // Waiting for more than none matters, because zero rows would pass the upper bound below
        // without proving a thing.
        QTRY_VERIFY_WITH_TIMEOUT(rows() > 0, 10000);
        // A loose bound: window height and the list's reserve may vary, yet a tenth of the
        // thousand is well above what fits.
        QVERIFY2(rows() < 100, qPrintable(QString::number(rows())));
    }

    // A report card of outside texts of 100,000 characters each (title,
    // summary, a section, a fact, an artifact): every text of its row is
    // laid out bounded.
    void aReportCardOfLongTextsShowsThemBounded()
    {
        const double now = InboxRecords::nowMs();
        // Without spaces, so the texts are both long and impossible to wrap between words.
        const std::string text(100000, 'x');
        // The same text fills every kind of field a card shows, so a field that lays out its text
        // unbounded is caught whichever it is.
        json card{{"id", 1}, {"kind", "report"}, {"direction", "in"}, {"title", text}, {"createdAtMs", now - 60000},
                  {"payload", {{"summary", text},
                               {"sections", {{{"heading", text}, {"content", text}}}},
                               {"facts", {{{"label", "Output"}, {"value", text}}}},
                               {"artifacts", {{{"label", "Build"}, {"ref", text}, {"kind", "link"}}}}}}};
        m_inbox->putThread(InboxRecords::threadJson("reporter", "Reporter", now - 60000.0, 1, 0));
        m_inbox->setMessages(QStringLiteral("reporter"), json::array({card}));
        InboxStore *inbox = store();
        QVERIFY(inbox);
        inbox->load();
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("inbox-thread-reporter")), 10000);
        m_app->click(shown(QStringLiteral("inbox-thread-reporter")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("inbox-row-1")), 20000);

        // The row's texts of at least `size` characters.
        const auto textsOf = [&](qsizetype size) {
            // Counts items whose "text" property is a string of that length. An item without the
            // property yields an invalid variant and counts as 0.
            return countItems(shown(QStringLiteral("inbox-row-1")), [&](QQuickItem *item) {
                const QVariant text = item->property("text");
                return text.typeId() == QMetaType::QString && text.toString().size() >= size ? 1 : 0;
            });
        };
        // Proves that long texts were found at all; otherwise the next check would pass on an
        // empty or unfinished row.
        QVERIFY(textsOf(1000) >= 4);
        // So 20,000 characters is the most that one item may lay out, out of the 100,000 given.
        QCOMPARE(textsOf(20001), 0);
    }

    // A message of 10,000 options, sections, facts or artifacts: its list
    // makes the rows in sight, shows the first and scrolls to the last.
    void aCardOfTenThousandRowsMakesOnlyTheRowsInSight_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("row");
        // `row` is the part of the item name before the number. Option keys are "k0", "k1" and on,
        // so the prefix ends in "k".
        QTest::newRow("decision options") << "options" << "card-options" << "decision-option-k";
        QTest::newRow("card sections") << "sections" << "card-sections" << "card-section-";
        QTest::newRow("card facts") << "facts" << "card-facts" << "card-fact-";
        QTest::newRow("card artifacts") << "artifacts" << "card-artifacts" << "card-artifact-";
        // The same sections in a payload without a "card" field, which the message lists itself
        // under other item names.
        QTest::newRow("message sections") << "message sections" << "inbox-message-sections" << "inbox-message-section-";
    }
    void aCardOfTenThousandRowsMakesOnlyTheRowsInSight()
    {
        QFETCH(QString, field);
        QFETCH(QString, list);
        QFETCH(QString, row);
        const double now = InboxRecords::nowMs();
        // Each field has its own shape of entry; the number in the entry matches its position, so
        // the first is 0 and the last 9999.
        json rows = json::array();
        for (int i = 0; i < 10000; ++i) {
            const std::string n = std::to_string(i);
            if (field == QLatin1String("options"))
                rows.push_back({{"k", "k" + n}, {"label", "Option " + n}});
            else if (field == QLatin1String("facts"))
                rows.push_back({{"label", "Fact " + n}, {"value", "value " + n}});
            else if (field == QLatin1String("artifacts"))
                rows.push_back({{"label", "Build " + n}, {"ref", "ci/" + n}, {"kind", "link"}});
            else
                rows.push_back({{"heading", "Part " + n}, {"content", "content " + n}});
        }
        json message{{"id", 1}, {"kind", "report"}, {"direction", "in"}, {"title", "Many"}, {"createdAtMs", now - 60000}};
        // The options sit deeper than the other lists, inside the decision, so a complete decision
        // is made first and its options are swapped. The recommended key is set along with them so
        // that it names one of the new options.
        if (field == QLatin1String("options")) {
            message = InboxRecords::decisionMessage(1, "Pick one", "", now - 60000);
            message["payload"]["decision"]["options"] = rows;
            message["payload"]["decision"]["recommended"] = "k1";
        } else if (field == QLatin1String("message sections")) {
            message["payload"] = {{"sections", rows}};
        } else {
            // For these rows the test's field name is also the payload key: "sections", "facts" or
            // "artifacts".
            message["payload"] = {{"card", "progress"}, {field.toStdString(), rows}};
        }
        m_inbox->putThread(InboxRecords::threadJson("many", "Many", now - 60000.0, 1, 0));
        m_inbox->setMessages(QStringLiteral("many"), json::array({message}));
        InboxStore *inbox = store();
        QVERIFY(inbox);
        inbox->load();
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("inbox-thread-many")), 10000);
        m_app->click(shown(QStringLiteral("inbox-thread-many")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("inbox-row-1")), 20000);
        QQuickItem *message1 = shown(QStringLiteral("inbox-row-1"));
        // Returns what is wrong as text, or an empty string. It gets the names of the first and
        // the last row, such as "card-fact-0" and "card-fact-9999", to check both ends of the
        // list.
        const QString fault = lazyListFault(message1, visibleNamed(message1, list), row, row + QLatin1Char('0'),
                                            row + QStringLiteral("9999"));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // Every row's age is said in the app's language, and a switch re-words
    // the rows on screen. The ages run on the real clock, so each is read as
    // its language's form with at least the minutes the row was given: a slow
    // run can only make them older.
    void rowAgesFollowTheLanguage()
    {
        // The text of one named item within one row. A missing item gives a text that fits none of
        // the forms, so the failure says which item was not there.
        const auto age = [this](const QString &row, const QString &name) {
            QQuickItem *item = visibleNamed(shown(row), name);
            return item ? item->property("text").toString() : QStringLiteral("(no %1)").arg(name);
        };
        // The minutes `text` says in the form `form` ("%1m"), or -1 when it is not in that form.
        const auto minutes = [](const QString &text, const QString &form) {
            // The form is cut at the number: "%1 Min." gives an empty part and " Min.".
            const QStringList parts = form.split(QStringLiteral("%1"));
            // The parts are escaped, so the full stop in "Min." matches a full stop only. Both
            // ends are anchored: "12m ago" does not pass for "%1m".
            const QRegularExpression pattern(QLatin1Char('^') + QRegularExpression::escape(parts.value(0))
                                             + QStringLiteral("(\\d+)") + QRegularExpression::escape(parts.value(1))
                                             + QLatin1Char('$'));
            const QRegularExpressionMatch match = pattern.match(text);
            return match.hasMatch() ? match.captured(1).toInt() : -1;
        };
        // Reports the text it read, which a bare QVERIFY would not show. The result is also
        // returned, because a failure recorded in a lambda does not end the test; the QVERIFY
        // around the call does.
        const auto expectAtLeast = [&](const QString &text, const QString &form, int least) {
            const int said = minutes(text, form);
            // A text in another language gives -1 and fails here like an age that is too low.
            if (said < least)
                QTest::qFail(qPrintable(QStringLiteral("\"%1\" does not say at least %2 in the form \"%3\"").arg(text).arg(least).arg(form)),
                             __FILE__, __LINE__);
            return said >= least;
        };
        const QString thread = QStringLiteral("inbox-thread-ops");
        const QString decision = QStringLiteral("inbox-decision-release-bot:7");
        QTRY_VERIFY_WITH_TIMEOUT(shown(thread) && shown(decision), 10000);
        // Seeded 120,000 ms ago, so at least 2 minutes; the decision below is from 600,000 ms ago,
        // at least 10.
        QVERIFY(expectAtLeast(age(thread, QStringLiteral("inbox-thread-age")), QStringLiteral("%1m"), 2));
        QVERIFY(expectAtLeast(age(decision, QStringLiteral("inbox-decision-age")), QStringLiteral("%1m"), 10));
        LanguageManager::shared().setLanguage(QStringLiteral("de"));
        // Read right after the switch, without a wait or a reload: the row on screen has to be
        // re-worded by the time setLanguage() returns.
        QVERIFY(expectAtLeast(age(thread, QStringLiteral("inbox-thread-age")), QStringLiteral("%1 Min."), 2));
        QVERIFY(expectAtLeast(age(decision, QStringLiteral("inbox-decision-age")), QStringLiteral("%1 Min."), 10));

        m_app->click(shown(QStringLiteral("inbox-segment-files")));
        QTRY_VERIFY(shown(QStringLiteral("inbox-file-f2")));
        // This list is opened after the switch, so its rows start out in German. The file is 70
        // seconds old, which reads as 1 minute.
        QVERIFY(expectAtLeast(age(QStringLiteral("inbox-file-f2"), QStringLiteral("inbox-file-age")), QStringLiteral("%1 Min."), 1));
        LanguageManager::shared().setLanguage(QStringLiteral("ja"));
        // Now the same row is switched while shown, to a language that puts no space after the
        // number.
        QVERIFY(expectAtLeast(age(QStringLiteral("inbox-file-f2"), QStringLiteral("inbox-file-age")), QStringLiteral("%1\u5206"), 1));

        m_app->click(shown(QStringLiteral("inbox-segment-notifications")));
        QTRY_VERIFY(shown(QStringLiteral("inbox-notification-n1")));
        // 90 seconds old, again 1 minute.
        QVERIFY(expectAtLeast(age(QStringLiteral("inbox-notification-n1"), QStringLiteral("inbox-notification-age")), QStringLiteral("%1\u5206"), 1));
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
        // Back to English, so the re-wording is seen in both directions.
        QVERIFY(expectAtLeast(age(QStringLiteral("inbox-notification-n1"), QStringLiteral("inbox-notification-age")), QStringLiteral("%1m"), 1));
    }

    // Outside texts with characters that reorder text (a right-to-left
    // override) read in the order they were written, to the eye and to a
    // screen reader: a thread's name and preview, a notification's title and
    // body.
    void outsideTextsReadInTheirWrittenOrder()
    {
        // The character that must not come through, compared as a QChar since it cannot be seen in
        // a message.
        const QChar override(0x202E);
        // U+202E starts the override and U+202C ends it. Drawn as sent, the letters between them
        // would appear from right to left.
        json thread = InboxRecords::threadJson("spoof", "Ops\u202Eevil\u202C", InboxRecords::nowMs(), 1);
        thread["lastPreview"] = "Approved: \u202Edeploy to prod\u202C";
        m_inbox->putThread(thread);
        m_inbox->setNotifications(json::array({{{"id", "n9"}, {"title", "Build \u202Edeliaf\u202C"},
                                                {"body", "ci \u2067log\u2069"}, {"kind", "task_done"},
                                                {"createdAtMs", int64_t(InboxRecords::nowMs())}}}));
        // A change is signalled to streams that are open, so one must exist first. The 1 below
        // confirms that it was reached.
        QVERIFY(m_inbox->waitForOpenStreams(1));
        QCOMPARE(m_inbox->signalChange(), 1);
        QQuickItem *row = nullptr;
        // The assignment is part of the polled condition, so `row` holds the item found in the
        // last round. The extra parentheses keep the macro and the compiler from taking it for a
        // comparison.
        QTRY_VERIFY_WITH_TIMEOUT((row = shown(QStringLiteral("inbox-thread-spoof"))), 10000);
        QQuickItem *preview = visibleNamed(row, QStringLiteral("inbox-thread-preview"));
        QVERIFY(preview);
        // The marks are removed and the letters keep their order.
        QCOMPARE(preview->property("text").toString(), QStringLiteral("Approved: deploy to prod"));
        // Accessibility is off unless something asks for it. The guard turns it off again on every
        // way out, including a failed check, so later tests are not affected.
        QAccessible::setActive(true);
        const auto restore = qScopeGuard([] { QAccessible::setActive(false); });
        QAccessibleInterface *named = QAccessible::queryAccessibleInterface(row);
        QVERIFY(named);
        // A screen reader gets the name without the marks too; the text shown and the text spoken
        // are set apart from each other.
        QCOMPARE(named->text(QAccessible::Name), QStringLiteral("Opsevil"));
        QVERIFY(!named->text(QAccessible::Description).contains(override));

        m_app->click(shown(QStringLiteral("inbox-segment-notifications")));
        QQuickItem *notification = nullptr;
        QTRY_VERIFY((notification = shown(QStringLiteral("inbox-notification-n9"))));
        QAccessibleInterface *note = QAccessible::queryAccessibleInterface(notification);
        QVERIFY(note);
        QCOMPARE(note->text(QAccessible::Name), QStringLiteral("Build deliaf"));
        // Goes through all child items, visible or not, so a text added to the row later is
        // covered as well. An item without text gives an empty string and passes. U+2067 is the
        // isolate used in the body.
        for (QQuickItem *each : notification->findChildren<QQuickItem *>()) {
            const QString text = each->property("text").toString();
            QVERIFY2(!text.contains(override) && !text.contains(QChar(0x2067)), qPrintable(text));
        }
    }

    void aChangePushedOnTheStreamShowsWithoutAReload()
    {
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("inbox-thread-ops")), 10000);
        // Without an open stream the change would reach nobody, and the page would have no reason
        // to ask again.
        QVERIFY(m_inbox->waitForOpenStreams(1));
        // Put on the relay silently; the signal below is what makes the page fetch it.
        m_inbox->putThread(InboxRecords::threadJson("deploy", "Deploy Agent", InboxRecords::nowMs(), 1));
        m_inbox->setMessages(QStringLiteral("deploy"), json::array({InboxRecords::textMessage(1, "Deployed to staging.")}));
        QCOMPARE(m_inbox->signalChange(), 1);
        QTRY_VERIFY(shown(QStringLiteral("inbox-thread-deploy")));
    }

    void deletingAThreadAsksFirst()
    {
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("inbox-thread-ops")), 10000);
        QQuickItem *row = shown(QStringLiteral("inbox-thread-ops"));
        // Thirty pixels from the right edge, where the row shows its delete button. The pointer
        // has to be over the row first, since the button appears on hover.
        const QPointF centre = row->mapToScene(QPointF(row->width() - 30, row->height() / 2));
        QTest::mouseMove(m_app->window(), centre.toPoint());
        QTRY_VERIFY(shown(QStringLiteral("inbox-thread-delete")));
        m_app->click(shown(QStringLiteral("inbox-thread-delete")));
        QTRY_VERIFY(shown(QStringLiteral("alertButton0")));
        // The question is on screen and nothing has been sent yet; the row is still there as well.
        QVERIFY(m_inbox->deletions().isEmpty());
        QVERIFY(shown(QStringLiteral("inbox-thread-ops")));
        m_app->click(shown(QStringLiteral("alertButton0")));
        // One deletion for one confirmation, and of this thread.
        QTRY_COMPARE(m_inbox->deletions(), (QStringList{"ops"}));
        QTRY_VERIFY(!shown(QStringLiteral("inbox-thread-ops")));
    }

    void filesAndNotificationsHaveTheirOwnLists()
    {
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("inbox-segment-files")), 10000);
        m_app->click(shown(QStringLiteral("inbox-segment-files")));
        QTRY_VERIFY(shown(QStringLiteral("inbox-file-f1")));
        render(QStringLiteral("files"));
        m_app->click(shown(QStringLiteral("inbox-file-f1")));
        // The file counts as harmless, so it is opened and not just shown in the file manager.
        QTRY_COMPARE(m_app->files().opened().size(), 1);
        m_app->click(shown(QStringLiteral("inbox-segment-notifications")));
        QTRY_VERIFY(shown(QStringLiteral("inbox-notification-n1")));
        QVERIFY(shown(QStringLiteral("inbox-mark-all-read")));
        render(QStringLiteral("notifications"));
    }

    // Names that fit are shown whole, and sizes past 32 bits read right.
    void shortNamesAndLargeSizesShowWhole()
    {
        // Different lengths of name beside different badges: waiting counts, an open decision, an
        // ended thread.
        for (const char *slug : {"ops-short", "long-thread", "ops", "release-bot", "nightly"}) {
            const QString row = QStringLiteral("inbox-thread-") + QString::fromLatin1(slug);
            QTRY_VERIFY_WITH_TIMEOUT(shown(row), 10000);
            QQuickItem *name = visibleNamed(shown(row), QStringLiteral("inbox-thread-name"));
            QVERIFY2(name, slug);
            // `truncated` tells of an ellipsis. The width is compared too, since a text that is
            // not elided could still be given less room than it needs.
            QVERIFY2(!name->property("truncated").toBool(), slug);
            QVERIFY2(name->width() >= name->implicitWidth(), slug);
        }
        m_app->click(shown(QStringLiteral("inbox-segment-files")));
        QTRY_VERIFY(shown(QStringLiteral("inbox-file-f2")));
        QQuickItem *meta = visibleNamed(shown(QStringLiteral("inbox-file-f2")), QStringLiteral("inbox-file-meta"));
        QVERIFY(meta);
        // 5 * 2^30 bytes divided by 2^20 is 5120. The size does not fit in 32 bits, where its
        // lower bits alone would read as 1024 MB.
        QCOMPARE(meta->property("text").toString(), QStringLiteral("5120.0 MB  \u00B7  application/zip"));
    }

    void signedOutShowsWhereToSignIn()
    {
        // The stored token goes first, then the session is told, so whoever reacts to the change
        // finds no token any more.
        RelayAuthTokenStore::clear();
        m_app->context().accountSession.markSignedOut();
        QTRY_VERIFY(shown(QStringLiteral("inboxSignedOut")));
        // The list controls go with the lists: there is nothing to refresh without an account.
        QVERIFY(!shown(QStringLiteral("inbox-refresh")));
        render(QStringLiteral("signed-out"));
        m_app->click(shown(QStringLiteral("emptyStatePrimary")));
        // The button leads to another surface of the app; the router's selection is checked, not
        // what that surface shows.
        QTRY_COMPARE(m_app->context().router.selectedSurface(), QStringLiteral("pair-qr-admission"));
    }
};

VORLIX_TEST_MAIN_APP(InboxPageTest)
#include "InboxPageTest.moc"
