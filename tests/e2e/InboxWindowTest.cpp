#include "AccessibilityDesktop.h"
#include "AccessibleReader.h"
#include "RealAppRig.h"
#include "support/EnvironmentSkip.h"
#include "support/AccountToken.h"
#include "support/TempHome.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <RelayClientCore/RelayAuthTokenStore.h>
#include <relay/RelayInboxPeer.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

using namespace std::chrono_literals;
using nlohmann::json;

// The Inbox of the built app on a desktop of its own, read and driven over
// the accessibility bus as a screen reader does, against the relay peer
// holding the account's threads: the page opened from the rail shows a
// thread with an open decision; the decision is opened from the header,
// answered on its card and reaches the relay exactly once; a message pushed
// on the change stream shows in the open thread without a reload; a decision
// jump and a long thread land with their target on screen.
class InboxWindowTest : public QObject {
    Q_OBJECT

    struct Session {
        AccessibilityDesktop desktop{TempHome::current()->path(QStringLiteral("logs"))};
        RealAppRig rig;
        std::unique_ptr<RelayInboxPeer> inbox;
        std::optional<AccessibleReader> reader;
        AccessibleReader::Node window;
        // The app's last requests on its way out reach the relay peer's routes: it ends before they go.
        ~Session() { rig.stopApp(); }
    };
    std::unique_ptr<Session> m_session;

    AccessibleReader &reader() { return *m_session->reader; }
    QString report()
    {
        return reportToFile(m_session->reader, m_session->window, QStringLiteral("inbox-e2e-tree.txt"),
                            m_session->rig.report());
    }

    // The showing object whose identifier (published as its description) is `id`.
    std::optional<AccessibleReader::Node> byIdentifier(const QString &id)
    {
        return reader().findByIdentifier(m_session->window, id);
    }
    std::optional<AccessibleReader::Node> waitForIdentifier(const QString &id, std::chrono::milliseconds bound)
    {
        std::optional<AccessibleReader::Node> node;
        RealAppRig::waitUntil([&] { return (node = byIdentifier(id)).has_value(); }, bound);
        return node;
    }

    static QString accountToken()
    {
        return TestAccount::token();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_session = std::make_unique<Session>();
        QString why;
        if (!m_session->desktop.start(&why))
            VORLIX_ENVIRONMENT_SKIP(QStringLiteral("no accessibility desktop here: ") + why);
        Session &s = *m_session;
        s.rig.appEnvironment().insert(QStringLiteral("VORLIX_ACCESSIBILITY_IDENTIFIERS"), QStringLiteral("1"));
        s.desktop.applyTo(s.rig.appEnvironment());

        // The signed-in account and its Inbox on the relay.
        const QString token = accountToken();
        RelayAuthTokenStore::save(token);
        QVERIFY(RelayAuthTokenStore::read());
        s.inbox = std::make_unique<RelayInboxPeer>(s.rig.relay());
        s.inbox->setBearerToken(token.toUtf8());
        s.rig.relay().on("GET", "/api/auth/me", RelayPeerReply::json(200, {{"id", 7}, {"displayName", "Dana"}}));
        const double now = double(QDateTime::currentMSecsSinceEpoch());
        s.inbox->putThread({{"agentSlug", "release-bot"}, {"agentDisplay", "Release Bot"}, {"lastPreview", "Ship 2.4.1?"},
                            {"lastAtMs", now - 60000}, {"unreadCount", 1}, {"decisionCount", 1}});
        s.inbox->setMessages(QStringLiteral("release-bot"),
                             json::array({{{"id", 1}, {"kind", "message"}, {"body", "Release notes are ready."},
                                           {"createdAtMs", now - 120000}},
                                          {{"id", 2},
                                           {"kind", "report"},
                                           {"title", "Ship 2.4.1 today?"},
                                           {"createdAtMs", now - 60000},
                                           {"payload",
                                            {{"card", "decision"},
                                             {"decision",
                                              {{"question", "Ship 2.4.1 today?"},
                                               {"options", {{{"k", "A"}, {"label", "Ship it"}}, {{"k", "B"}, {"label", "Wait"}}}},
                                               {"state", "open"}}}}}}}));

        // A paired computer past its first launch: nothing is presented over the Inbox.
        QVERIFY2(s.rig.startDaemon(), qPrintable(report()));
        QVERIFY2(s.rig.pairDaemon(), qPrintable(report()));
        s.rig.markFirstLaunchDone();
        QVERIFY2(s.rig.startApp(), qPrintable(report()));
        s.reader.emplace(s.desktop.accessibilityBus());
        const auto window = reader().mainWindow(s.rig.appPid(), 30s);
        QVERIFY2(window, qPrintable(s.rig.report()));
        s.window = *window;
    }

    void cleanupTestCase() { m_session.reset(); }

    void aDecisionIsAnsweredOnceAndChangesShowLive()
    {
        Session &s = *m_session;
        QVERIFY2(reader().openSurface(s.window, QStringLiteral("Inbox"), 20s), qPrintable(report()));
        // The thread and its open decision, read from the page.
        QVERIFY2(reader().waitFor(s.window, QStringLiteral("push button"), QStringLiteral("Release Bot"), 30s),
                 qPrintable(report()));
        QVERIFY2(waitForIdentifier(QStringLiteral("inbox-decision-release-bot:2"), 20s), qPrintable(report()));
        QVERIFY2(s.inbox->waitForOpenStreams(1, 20000), qPrintable(report()));

        // Opened from the header, answered on its card in two steps.
        const auto capsule = waitForIdentifier(QStringLiteral("inbox-decision-count"), 10s);
        QVERIFY2(capsule, qPrintable(report()));
        QVERIFY(reader().press(*capsule));
        const auto option = waitForIdentifier(QStringLiteral("decision-option-A"), 20s);
        QVERIFY2(option, qPrintable(report()));
        QCOMPARE(reader().name(*option), QStringLiteral("A \u00B7 Ship it"));
        QVERIFY(reader().press(*option));
        const auto send = waitForIdentifier(QStringLiteral("decision-send"), 10s);
        QVERIFY2(send, qPrintable(report()));
        QVERIFY(reader().press(*send));
        QVERIFY2(RealAppRig::waitUntil([&] { return s.inbox->answers().size() == 1; }, 20s), qPrintable(report()));
        QCOMPARE(s.inbox->answers().constFirst().key, QStringLiteral("A"));
        // The card now says it was answered; nothing more reaches the relay.
        QVERIFY2(waitForIdentifier(QStringLiteral("decision-server-state"), 20s), qPrintable(report()));
        QVERIFY(!byIdentifier(QStringLiteral("decision-send")));
        QCOMPARE(s.inbox->answers().size(), 1);

        // A message pushed on the change stream shows in the open thread.
        s.inbox->addMessage(QStringLiteral("release-bot"),
                            {{"id", 3}, {"kind", "message"}, {"body", "Shipped 2.4.1 to the store."},
                             {"createdAtMs", double(QDateTime::currentMSecsSinceEpoch())}});
        QVERIFY2(RealAppRig::waitUntil([&] { return reader().showsText(s.window, QStringLiteral("Shipped 2.4.1 to the store.")); }, 20s),
                 qPrintable(report()));
        QCOMPARE(s.inbox->answers().size(), 1);
    }

    // Where the user lands is on screen, by the positions the screen reader
    // reads: a decision opened from the strip, in a long thread of mixed
    // heights, is inside the message list and stays there; the thread opened
    // from its row shows its newest message whole.
    void aJumpAndALongThreadLandOnScreen()
    {
        Session &s = *m_session;
        const double now = double(QDateTime::currentMSecsSinceEpoch());
        json list = json::array();
        for (int id = 1; id <= 180; ++id) {
            const double at = now - (181 - id) * 60000.0;
            if (id == 160) {
                list.push_back({{"id", id}, {"kind", "report"}, {"title", "Approve migration 160?"}, {"createdAtMs", at},
                                {"payload", {{"card", "decision"},
                                             {"decision", {{"question", "Approve migration 160?"},
                                                           {"options", {{{"k", "A"}, {"label", "Approve"}}, {{"k", "B"}, {"label", "Hold"}}}},
                                                           {"state", "open"}}}}}});
                continue;
            }
            std::string body = "message " + std::to_string(id);
            if (id % 7 == 0) {
                for (int word = 0; word < 60; ++word)
                    body += " and the build log went on";
            }
            list.push_back({{"id", id}, {"kind", "message"}, {"body", body}, {"createdAtMs", at}});
        }
        s.inbox->putThread({{"agentSlug", "long-run"}, {"agentDisplay", "Long Run"}, {"lastPreview", "message 180"},
                            {"lastAtMs", now - 60000}, {"unreadCount", 0}, {"decisionCount", 1}});
        s.inbox->setMessages(QStringLiteral("long-run"), list);
        s.inbox->signalChange();
        if (const auto back = reader().find(s.window, QStringLiteral("push button"), QStringLiteral("Back")))
            reader().press(*back);

        // Every node of the message list named `text` lies inside the list on screen.
        const auto inList = [&](const QString &text) {
            const auto messages = byIdentifier(QStringLiteral("inboxMessageList"));
            const std::optional<QRect> area = messages ? reader().extents(*messages) : std::nullopt;
            if (!area)
                return false;
            const QList<AccessibleReader::Node> nodes =
                reader().findAll(*messages, [&](const AccessibleReader::Node &n) { return reader().name(n) == text; });
            if (nodes.isEmpty())
                return false;
            for (const AccessibleReader::Node &node : nodes) {
                const std::optional<QRect> where = reader().extents(node);
                if (!where || !area->contains(*where))
                    return false;
            }
            return true;
        };

        const auto strip = waitForIdentifier(QStringLiteral("inbox-decision-long-run:160"), 30s);
        QVERIFY2(strip, qPrintable(report()));
        QVERIFY(reader().press(*strip));
        QVERIFY2(RealAppRig::waitUntil([&] { return inList(QStringLiteral("Approve migration 160?")); }, 20s), qPrintable(report()));
        TestWait::run(1500);
        QVERIFY2(inList(QStringLiteral("Approve migration 160?")), qPrintable(report()));

        const auto back = reader().find(s.window, QStringLiteral("push button"), QStringLiteral("Back"));
        QVERIFY2(back, qPrintable(report()));
        QVERIFY(reader().press(*back));
        const auto row = waitForIdentifier(QStringLiteral("inbox-thread-long-run"), 20s);
        QVERIFY2(row, qPrintable(report()));
        QVERIFY(reader().press(*row));
        QVERIFY2(RealAppRig::waitUntil([&] { return inList(QStringLiteral("message 180")); }, 20s), qPrintable(report()));
        TestWait::run(1500);
        QVERIFY2(inList(QStringLiteral("message 180")), qPrintable(report()));
    }

    // A thread holding one 5 MB message (an agent pasting a log) opens with
    // the message's first part and "Show all", and the window answers a key:
    // the command that opens the Account Board opens it. (The bound finds a
    // frozen window on a busy machine; how long the GUI thread may stall is
    // the scale benchmark's figure.)
    void aFiveMegabyteMessageOpensAndTheWindowAnswersAKey()
    {
        Session &s = *m_session;
        const double now = double(QDateTime::currentMSecsSinceEpoch());
        std::string log;
        for (int line = 0; log.size() < 5u * 1024 * 1024; ++line)
            log += "build step " + std::to_string(line) + ": compiled and linked without a warning\n";
        s.inbox->putThread({{"agentSlug", "paster"}, {"agentDisplay", "Paster"}, {"lastPreview", "a log"},
                            {"lastAtMs", now}, {"unreadCount", 0}, {"decisionCount", 0}});
        s.inbox->setMessages(QStringLiteral("paster"),
                             json::array({{{"id", 1}, {"kind", "message"}, {"body", log}, {"createdAtMs", now}}}));
        s.inbox->signalChange();
        if (const auto back = reader().find(s.window, QStringLiteral("push button"), QStringLiteral("Back")))
            reader().press(*back);

        const auto row = waitForIdentifier(QStringLiteral("inbox-thread-paster"), 30s);
        QVERIFY2(row, qPrintable(report()));
        QVERIFY(reader().press(*row));
        QVERIFY2(reader().waitFor(s.window, QStringLiteral("push button"), QStringLiteral("Show all"), 30s),
                 qPrintable(report()));
        // The message is read by its first lines, never whole.
        const QList<AccessibleReader::Node> named = reader().findAll(s.window, [&](const AccessibleReader::Node &node) {
            return reader().name(node).startsWith(QLatin1String("build step 0: compiled and linked without a warning"));
        });
        QVERIFY2(!named.isEmpty(), qPrintable(report()));
        for (const AccessibleReader::Node &node : named)
            QVERIFY2(reader().name(node).size() <= 301, qPrintable(QString::number(reader().name(node).size())));

        QElapsedTimer answered;
        answered.start();
        QVERIFY2(s.desktop.pressKeys(s.rig.appPid(), QStringLiteral("ctrl+shift+2")), qPrintable(report()));
        QVERIFY2(reader().waitFor(s.window, QStringLiteral("panel"), QStringLiteral("Account Board"), 15s),
                 qPrintable(report()));
        qInfo("the Account Board opened %lld ms after the key", static_cast<long long>(answered.elapsed()));
    }
};

VORLIX_TEST_MAIN_CORE(InboxWindowTest)
#include "InboxWindowTest.moc"
