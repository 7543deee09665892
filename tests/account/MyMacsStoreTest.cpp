/*
 * Checks how the user's computers are listed: which one is recognised as this computer, how they
 * are sorted, and what state the list shows after a good, empty or failed load. Matching and
 * sorting are tested on plain records without a network, while the load tests run a real client
 * against a local relay peer with scripted replies. A token saved once at the start serves as the
 * credential for those loads, and routes and recorded requests are cleared before each test.
 */
#include "AccountTestSupport.h"
#include "support/AsyncWait.h"
#include "support/TestMain.h"

#include <Account/LocalMachineIdentity.h>
#include <Account/MyMacsStore.h>
#include <Foundation/LanguageManager.h>

#include <RelayClientCore/RelayAuthTokenStore.h>
#include <relay/RelayPeer.h>

#include <nlohmann/json.hpp>

#include <QSignalSpy>
#include <QTest>

using namespace AccountTestSupport;
using LoadKind = LoadState::Kind;

namespace {
// Builds one daemon record as the relay would send it. A null name or lastSeen leaves the key out
// altogether instead of sending null, which is how the tests get unnamed and never-seen computers.
nlohmann::json mac(int id, const char *name, bool connected, const char *lastSeen = nullptr, bool revoked = false)
{
    nlohmann::json o{{"id", id}, {"connected", connected}, {"revoked", revoked}};
    if (name)
        o["machineName"] = name;
    if (lastSeen)
        o["lastSeenAt"] = lastSeen;
    return o;
}
QList<int64_t> ids(const QList<MyMacsStore::Machine> &machines)
{
    QList<int64_t> out;
    for (const auto &m : machines)
        out << m.daemon.id;
    return out;
}
} // namespace

class MyMacsStoreTest : public QObject {
    Q_OBJECT
private:
    RelayPeer m_relay;
    RelayClient client() const { return RelayClient(m_relay.baseUrl(), RelayClient::Credential::keychain()); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_relay.start());
        RelayAuthTokenStore::save(tokenFor(42));
    }
    void init()
    {
        m_relay.clearRoutes();
        m_relay.clearRequests();
    }

    void candidates()
    {
        // " studio " is trimmed and kept. "Studio.local" normalizes to the same name and is
        // dropped as a duplicate, and "localhost" and the empty name are dropped too. The first
        // spelling is kept, as "Büro" shows; lower case and plain letters are used only for
        // comparing.
        QCOMPARE(LocalMachineIdentity::candidatesFrom({QStringLiteral(" studio "), QStringLiteral("Studio.local"),
                                                    QStringLiteral("localhost"), QString(), QStringLiteral("Büro")}),
                 (QStringList{QStringLiteral("studio"), QStringLiteral("Büro")}));
        QCOMPARE(LocalMachineIdentity::normalized(QStringLiteral("BÜRO.local")), QStringLiteral("buro"));
    }

    void ordering()
    {
        QList<RelayDaemon> records;
        for (const auto &json : {mac(1, "Laptop", false, "2025-03-05T00:00:00Z"), mac(2, "Old", true, "2025-03-01T10:00:00Z"),
                                 mac(3, "New", true, "2025-03-02T09:00:00Z"), mac(4, nullptr, true),
                                 mac(5, "Studio.local", false), mac(6, "localhost", true)}) {
            JsonReader reader(json);
            records << *readRelayDaemon(reader);
        }
        const auto machines = MyMacsStore::resolvedMachines(records, {QStringLiteral("studio")});
        // Computer 5 leads because it matches "studio", though it is offline. Connected ones
        // follow by latest sighting: 3 (March 2) before 2 (March 1), then 4 and 6, which have no
        // time. Computer 1 is last because it is offline, even though March 5 is the newest time
        // of all.
        QCOMPARE(ids(machines), (QList<int64_t>{5, 3, 2, 4, 6, 1}));
        QVERIFY(machines.at(0).isThisMac);
        QCOMPARE(machines.at(3).daemon.displayName(), QStringLiteral("Computer #4"));
        // "localhost" never names this computer.
        const auto unnamed = MyMacsStore::resolvedMachines(records, LocalMachineIdentity::candidatesFrom({QStringLiteral("localhost")}));
        for (const auto &machine : unnamed)
            QVERIFY(!machine.isThisMac);
    }

    void loadsAndKeepsTheListOnFailure()
    {
        // The replies are used in order, one per load: first a list in which computer 2 is
        // revoked, then a server error. The revoked one is filtered out, and the failed second
        // load must leave computer 1 in the list.
        m_relay.onSequence("GET", "/api/daemons",
                           {RelayPeerReply::json(200, nlohmann::json::array({mac(1, "A", true), mac(2, "B", true, nullptr, true)})),
                            RelayPeerReply::json(500, {{"error", "relay is down"}})});
        MyMacsStore store(client(), QStringLiteral("nothing-matches"));
        QCOMPARE(store.loadState().kind(), LoadKind::Idle);
        AsyncWait::wait(store.loadAsync());
        QCOMPARE(store.loadState().kind(), LoadKind::Loaded);
        QCOMPARE(ids(store.machines()), (QList<int64_t>{1}));
        QCOMPARE(store.count(), 1);
        AsyncWait::wait(store.loadAsync());
        QCOMPARE(store.loadState().kind(), LoadKind::Failed);
        QCOMPARE(store.loadState().text(), QStringLiteral("relay is down"));
        QCOMPARE(ids(store.machines()), (QList<int64_t>{1}));
    }

    void emptyAndUnauthorized()
    {
        // The relay does return a record here, but it is revoked. The state is judged after
        // filtering, so it is Empty and not Loaded.
        m_relay.on("GET", "/api/daemons", RelayPeerReply::json(200, nlohmann::json::array({mac(2, "B", true, nullptr, true)})));
        MyMacsStore store(client(), QStringLiteral("x"));
        AsyncWait::wait(store.loadAsync());
        QCOMPARE(store.loadState().kind(), LoadKind::Empty);

        // An expired sign-in reads as on every page, with its remedy, and a
        // language switch words it again.
        m_relay.on("GET", "/api/daemons", RelayPeerReply::json(401, {{"error", "unauthorized"}}));
        MyMacsStore fresh(client(), QStringLiteral("x"));
        AsyncWait::wait(fresh.loadAsync());
        QCOMPARE(fresh.loadState().kind(), LoadKind::Failed);
        QVERIFY(fresh.loadState().failure().isStatus(401));
        QVERIFY(fresh.loadState().failure().explanation());
        const QString english = fresh.loadState().text();
        QCOMPARE(english, RelayFailure::refusal(QStringLiteral("unauthorized"), 401).text());
        QSignalSpy wordedAgain(&fresh, &MyMacsStore::loadStateChanged);
        LanguageManager::shared().setLanguage(QStringLiteral("de"));
        const QString german = fresh.loadState().text();
        // The German text is read before switching back, and English is restored so that later
        // text comparisons still hold. Each of the two switches rewords the failure, hence two
        // signals.
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
        QVERIFY(german != english);
        QCOMPARE(wordedAgain.size(), 2);
        QVERIFY(fresh.machines().isEmpty());
    }
};

VORLIX_TEST_MAIN_CORE(MyMacsStoreTest)
#include "MyMacsStoreTest.moc"
