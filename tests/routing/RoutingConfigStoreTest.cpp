// The routing rules store against the relay peer's routing routes: every
// request addresses the store's own project (also when the relay's reply
// leaves "project" out, and for a project holding "&" and "="), edits are
// compared with what the relay confirmed and can be dropped, a failed save
// keeps the edits and says why, and going back to the account-wide rules
// stores an empty set and reads the rules again.

#include "support/TestMain.h"
#include "support/TestWait.h"

#include <Routing/RoutingConfigStore.h>
#include <relay/RelayPeer.h>
#include <relay/RelayRoutingPeer.h>

#include <QTest>

using nlohmann::json;

namespace {

const json accountWide = json::parse(R"({"project": "*", "main": "codex", "updatedAt": 5, "capabilityFitEnabled": false,
    "agents": {"codex": {"weight": 70, "maxDifficulty": "heavy", "enabled": true}}})");

} // namespace

class RoutingConfigStoreTest : public QObject {
    Q_OBJECT

    std::unique_ptr<RelayPeer> m_peer;
    std::unique_ptr<RelayRoutingPeer> m_routing;

    std::unique_ptr<RoutingConfigStore> store(const QString &project)
    {
        return std::make_unique<RoutingConfigStore>(RelayClient(m_peer->baseUrl(), RelayClient::Credential::withToken("t")),
                                                     project);
    }

    static bool loaded(RoutingConfigStore &store)
    {
        store.load();
        return TestWait::until([&] { return !store.loadState().isLoading(); }, 10000)
               && store.loadState().isLoaded();
    }
    static bool saved(RoutingConfigStore &store)
    {
        store.save();
        return TestWait::until([&] { return store.saveState() != RoutingConfigStore::SaveState::Saving; }, 10000);
    }

private Q_SLOTS:
    void init()
    {
        m_peer = std::make_unique<RelayPeer>();
        QVERIFY(m_peer->start());
        m_routing = std::make_unique<RelayRoutingPeer>(*m_peer);
        m_routing->setBearerToken(QByteArray("t"));
        m_routing->setConfig(QStringLiteral("*"), accountWide);
    }
    void cleanup()
    {
        m_routing.reset();
        m_peer.reset();
    }

    void savesAddressTheStoresProject_data()
    {
        QTest::addColumn<QString>("project");
        QTest::addColumn<bool>("repliesNameProject");
        QTest::newRow("a team, replies without project") << "team-a" << false;
        QTest::newRow("a team, replies with project") << "team-a" << true;
        QTest::newRow("a name with & and =") << "x&project=*" << false;
        QTest::newRow("this project") << "vorlix" << false;
    }
    void savesAddressTheStoresProject()
    {
        QFETCH(QString, project);
        QFETCH(bool, repliesNameProject);
        m_routing->setOmitProjectInReplies(!repliesNameProject);
        auto rules = store(project);
        QVERIFY(loaded(*rules));
        QVERIFY(rules->isEmpty());
        rules->useDefaults();
        rules->setWeight(QStringLiteral("codex"), -5);
        QVERIFY(rules->isDirty());
        QVERIFY(saved(*rules));
        QCOMPARE(rules->saveState(), RoutingConfigStore::SaveState::Saved);
        QVERIFY(!rules->isDirty());
        QCOMPARE(m_routing->puts().size(), 1);
        QCOMPARE(m_routing->puts().first().project, project);
        QVERIFY(m_routing->puts().first().body["agents"]["codex"]["weight"] == 0);
        // The account-wide rules are as they were.
        QVERIFY(m_routing->config(QStringLiteral("*")).value() == accountWide);

        // A second save after a reload still goes to the same project.
        QVERIFY(loaded(*rules));
        // Without "project" in the reply the rules cannot be told from the account-wide ones.
        QCOMPARE(rules->isCustom(), repliesNameProject);
        rules->setMain(QStringLiteral("cursor"));
        QVERIFY(saved(*rules));
        QCOMPARE(m_routing->puts().size(), 2);
        QCOMPARE(m_routing->puts().last().project, project);
        QVERIFY(m_routing->config(QStringLiteral("*")).value() == accountWide);
    }

    void discardedEditsAreTheConfirmedRules()
    {
        auto rules = store(QStringLiteral("*"));
        QVERIFY(loaded(*rules));
        const RoutingConfig confirmed = rules->config().value();
        rules->setEnabled(QStringLiteral("codex"), false);
        rules->setMaxDifficulty(QStringLiteral("codex"), QStringLiteral("light"));
        QVERIFY(rules->isDirty());
        rules->discardEdits();
        QVERIFY(!rules->isDirty());
        QCOMPARE(rules->config().value(), confirmed);
        QVERIFY(m_routing->puts().isEmpty());
    }

    void aFailedSaveKeepsTheEditsAndSaysWhy()
    {
        auto rules = store(QStringLiteral("team-b"));
        QVERIFY(loaded(*rules));
        rules->useDefaults();
        m_routing->scriptNext(RelayRoutingPeer::Route::Put,
                              {RelayPeerReply::json(500, json{{"error", "routing store unavailable"}})});
        QVERIFY(saved(*rules));
        QCOMPARE(rules->saveState(), RoutingConfigStore::SaveState::Failed);
        QVERIFY2(rules->saveError().contains(QStringLiteral("routing store unavailable")), qPrintable(rules->saveError()));
        QVERIFY(rules->isDirty());
        QVERIFY(!m_routing->config(QStringLiteral("team-b")));
        // An edit clears the failure; the next save goes through.
        rules->setCapabilityFitEnabled(false);
        QCOMPARE(rules->saveState(), RoutingConfigStore::SaveState::Idle);
        QVERIFY(saved(*rules));
        QVERIFY(m_routing->config(QStringLiteral("team-b")).value()["capabilityFitEnabled"] == false);
    }

    // The edit card of a team's policy opens on the defaults when the team
    // has none, closes once a save from it is taken, stays open on a refusal
    // (and closes on the retry that is taken), and a cancel closes it with the
    // confirmed rules back.
    void theEditCardClosesOnlyOnATakenSave()
    {
        auto rules = store(QStringLiteral("team-e"));
        QVERIFY(loaded(*rules));
        QVERIFY(!rules->isCustom());
        rules->beginEditing();
        QVERIFY(rules->isEditing());
        QCOMPARE(rules->config().value(), RoutingConfig::defaults(QStringLiteral("team-e")));
        rules->cancelEditing();
        QVERIFY(!rules->isEditing());
        QVERIFY(!rules->isDirty());

        rules->beginEditing();
        m_routing->scriptNext(RelayRoutingPeer::Route::Put,
                              {RelayPeerReply::json(500, json{{"error", "routing store unavailable"}})});
        auto settled = [&] { return rules->saveState() != RoutingConfigStore::SaveState::Saving; };
        rules->saveEdits();
        QVERIFY(TestWait::until(settled, 10000));
        QCOMPARE(rules->saveState(), RoutingConfigStore::SaveState::Failed);
        QVERIFY(rules->isEditing());
        // A save from elsewhere (the settings page's) leaves the card as it is.
        rules->setCapabilityFitEnabled(false);
        QVERIFY(saved(*rules));
        QVERIFY(rules->isEditing());
        rules->saveEdits();
        QVERIFY(TestWait::until(settled, 10000));
        QCOMPARE(rules->saveState(), RoutingConfigStore::SaveState::Saved);
        QVERIFY(!rules->isEditing());
        QVERIFY(m_routing->config(QStringLiteral("team-e")));
    }

    void resetToGlobalStoresAnEmptySetAndReloads()
    {
        m_routing->setConfig(QStringLiteral("team-c"), json::parse(R"({"project": "team-c", "main": "cursor", "updatedAt": 1,
            "capabilityFitEnabled": true, "agents": {"cursor": {"weight": 9, "maxDifficulty": "heavy", "enabled": true}}})"));
        auto rules = store(QStringLiteral("team-c"));
        QVERIFY(loaded(*rules));
        QVERIFY(rules->isCustom());
        const int getsBefore = m_routing->gets();
        rules->resetToGlobal();
        QVERIFY(TestWait::until([&] { return m_routing->gets() > getsBefore && rules->loadState().isLoaded(); },
                                10000));
        QCOMPARE(m_routing->puts().size(), 1);
        const json body = m_routing->puts().first().body;
        QCOMPARE(m_routing->puts().first().project, QStringLiteral("team-c"));
        QVERIFY(body["agents"] == json::object());
        QVERIFY(!body.contains("capabilityFitEnabled"));
        QVERIFY(!rules->isCustom());
        QVERIFY(rules->isEmpty());
    }
};

VORLIX_TEST_MAIN_CORE(RoutingConfigStoreTest)
#include "RoutingConfigStoreTest.moc"
