// The Local Servers store alone, against the relay peer's computers on
// loopback: the list (revoked ones left out, this computer first, ports per
// computer, failures in the relay's own words), this computer alone when the
// relay lists none, the chosen computer kept, a late answer of an older
// refresh dropped, and the port actions with their messages, tunnels opened
// only at an http(s) address elsewhere.

#include "support/AccountToken.h"
#include "support/AsyncWait.h"
#include "support/LonePorts.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>
#include <Foundation/LanguageManager.h>
#include <LocalServers/LocalServersRules.h>
#include <LocalServers/LocalServersStore.h>
#include <Platform/InMemoryMachineName.h>
#include <Platform/InMemoryUrlOpener.h>
#include <Platform/ProcessRunner.h>
#include <RelayClientCore/RelayAuthTokenStore.h>
#include <relay/RelayMacsPeer.h>
#include <relay/RelayPeer.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTcpServer>
#include <QThreadPool>
#include <QTest>

using nlohmann::json;
// QTest keeps each cell of a data table as a meta type, so the relay replies and JSON bodies used
// as columns below are declared here, at namespace scope and ahead of the class that uses them.
Q_DECLARE_METATYPE(RelayPeerReply)
Q_DECLARE_METATYPE(json)
using Kind = LoadState::Kind;

// Runs a real store and relay client against an in-process relay, with the browser replaced by a
// recorder. The relay starts once; init then gives each test a new peer, a saved token, its own
// allowlist path and a new store, and cleanup takes store and peer down again. A test seeds the
// peer, refreshes and reads the store's groups, states and action outcome, then checks side
// effects in the peer's request counts, the allowlist file and the browser's list. Language and
// user defaults outlive a test, so whatever changes them has to be put back.
class LocalServersStoreTest : public QObject {
    Q_OBJECT

    RelayPeer m_relay;
    // Built on m_relay and replaced for each test, so computers, scripted replies and request
    // counts do not carry over from one test to the next.
    std::unique_ptr<RelayMacsPeer> m_macs;
    InMemoryUrlOpener m_browser;
    std::unique_ptr<LocalServersStore> m_store;
    QString m_allowlistPath;

    static QString token()
    {
        return TestAccount::token();
    }
    // One computer as the relay lists it. The defaults describe an online, active one, so a test
    // spells out only what differs.
    static json mac(int64_t id, const char *name, bool connected = true, bool revoked = false)
    {
        return {{"id", id}, {"machineName", name}, {"connected", connected}, {"revoked", revoked}};
    }
    // One port as the relay reports it. The origin text decides whether it lands in pinned() or
    // discovered(), and listening decides whether openPort acts on it at all.
    static json port(int64_t number, const char *process, const char *origin, bool listening = true,
                     const char *bind = "0.0.0.0")
    {
        return {{"port", number}, {"process", process}, {"bindAddr", bind}, {"reachable", true},
                {"listening", listening}, {"origin", origin}};
    }
    // The host name is what ties a listed computer to this one: "studio" has to match the relay's
    // "Studio.local" despite the capital and the suffix. Calling this again within a test acts as
    // a restart, since the new store gets the same defaults and the same allowlist path.
    void makeStore(const QString &hostName = QStringLiteral("studio"))
    {
        m_store = std::make_unique<LocalServersStore>(LocalServersStore::Dependencies{
            RelayClient(m_relay.baseUrl(), RelayClient::Credential::keychain()),
            PortAllowlistStore(m_allowlistPath),
            hostName,
            std::make_shared<InMemoryMachineName>(),
            m_browser,
            SystemProcessRunner::shared(),
            DesktopIsolation::defaults(),
        });
    }
    // Waits for the whole refresh, ports included, so that checks on the next line see its final
    // state. The overlap test starts one refresh directly because it needs it unfinished.
    void refresh() { AsyncWait::wait(m_store->refresh()); }
    void allowlist(const QList<PortAllowlistStore::Entry> &entries)
    {
        // A failed QVERIFY in this helper marks the test as failed but returns from the helper
        // alone. The file closes when it goes out of scope, so the text is on disk before the
        // caller refreshes.
        QFile file(m_allowlistPath);
        QVERIFY(QDir().mkpath(QFileInfo(m_allowlistPath).absolutePath()));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(PortAllowlistStore::encode(entries));
    }
    QList<int64_t> ids() const
    {
        // Keeps the store's order, so comparing with a list checks the sorting as well as the
        // membership. Id 0 stands for this computer when it is shown without a relay list.
        QList<int64_t> out;
        for (const MachinePortsGroup &g : m_store->machines())
            out << g.daemonId;
        return out;
    }
    const MachinePortsGroup &group(int64_t id) const
    {
        // The result refers into the store's own list, so fetch the group again after a refresh or
        // an action that may rebuild it.
        for (const MachinePortsGroup &g : m_store->machines()) {
            if (g.daemonId == id)
                return g;
        }
        // Ends the whole run, not just the current test: there is no group to return a reference
        // to.
        qFatal("no group %lld", qlonglong(id));
    }
    static QString t(const char *key, const QVariantList &values = {})
    {
        // Looks the text up in the language set at the time of the call, so when a test calls it
        // around a switch matters as much as the key.
        return LanguageManager::text(QString::fromLatin1(key), values);
    }
    // The usual account: this computer (studio), Office online, a revoked one.
    void seedAccount()
    {
        m_macs->putMac(mac(9, "Office"));
        // Listed as not connected on purpose: this computer must still be recognised and have its
        // ports read, whatever the relay says about its connection.
        m_macs->putMac(mac(4, "Studio.local", false));
        m_macs->putMac(mac(6, "Old", true, true));
        // Office has one port of each sort: 5173 is discovered and listening, for pinning and
        // tunnels, while 8000 is pinned but not listening, for the case where opening does
        // nothing.
        m_macs->setPorts(9, {{"lanIp", "192.168.1.5"},
                             {"ports", {port(5173, "vite", "discovered"), port(8000, "api", "pinned", false)}}});
        m_macs->setPorts(4, {{"ports", {port(3000, "node", "discovered", true, "127.0.0.1")}}});
    }

    // An allowlist file that does not read, the store refreshed over it.
    bool showUnreadableAllowlist()
    {
        QFile file(m_allowlistPath);
        if (!QDir().mkpath(QFileInfo(m_allowlistPath).absolutePath()) || !file.open(QIODevice::WriteOnly))
            return false;
        // JSON cut off inside the array, so it fails to parse instead of reading as an empty list.
        file.write("{\"ports\": [");
        file.close();
        // Signed out, this computer is shown alone from its allowlist, and no relay answer takes
        // part in the result.
        RelayAuthTokenStore::clear();
        refresh();
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_relay.start());
        // The language is shared by the whole process and many expected texts below are written
        // out in English.
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
    }
    void init()
    {
        // Old routes go before the new peer is built on the relay, so requests reach this test's
        // peer.
        m_relay.clearRoutes();
        m_macs = std::make_unique<RelayMacsPeer>(m_relay);
        m_macs->setBearerToken(token().toUtf8());
        // The same token the peer was just told to expect. The store's credential reads it from
        // the token store, which is why clearing that is enough to sign a test out.
        RelayAuthTokenStore::save(token());
        m_browser = InMemoryUrlOpener();
        // The name comes from the test function and not from the data row, so all rows of one
        // table share a path. That does no harm here, as the table-driven tests add nothing to the
        // allowlist.
        m_allowlistPath = TempHome::current()->path(QStringLiteral("home-%1/port-allowlist.json")
                                                        .arg(QString::fromLatin1(QTest::currentTestFunction())));
        // A choice remembered by an earlier test would otherwise decide which computer is selected
        // in this one.
        DesktopIsolation::defaults().remove(QString::fromLatin1(LocalServersStore::selectedDaemonKey));
        makeStore();
    }
    void cleanup()
    {
        // The store goes before the peer that answers its requests.
        m_store.reset();
        m_macs.reset();
    }

    void theAccountsComputersWithTheirPorts()
    {
        seedAccount();
        // Building the store loads nothing by itself; the first refresh does.
        QCOMPARE(m_store->loadState().kind(), Kind::Idle);
        refresh();
        QCOMPARE(m_store->loadState().kind(), Kind::Loaded);
        // Revoked left out; this computer recognised by name and first.
        QCOMPARE(ids(), (QList<int64_t>{4, 9}));
        QVERIFY(group(4).isLocal);
        QVERIFY(!group(9).isLocal);
        QCOMPARE(group(9).machineName, QStringLiteral("Office"));
        QCOMPARE(group(9).lanIp, std::optional<QString>(QStringLiteral("192.168.1.5")));
        QCOMPARE(group(9).state.kind(), Kind::Loaded);
        QCOMPARE(group(9).pinned().size(), 1);
        QCOMPARE(group(9).discovered().size(), 1);
        QCOMPARE(group(4).state.kind(), Kind::Loaded);
        // Nothing remembered: this computer is chosen, and remembered.
        QCOMPARE(m_store->selectedDaemonId(), std::optional<int64_t>(4));
        // Read from the defaults directly, because the store's own value would look right even if
        // it had never been saved.
        QCOMPARE(DesktopIsolation::defaults().value(QString::fromLatin1(LocalServersStore::selectedDaemonKey)).toLongLong(), 4);
    }

    void theChosenComputerIsKept()
    {
        seedAccount();
        refresh();
        m_store->selectMachine(9);
        m_store->selectMachine(77);  // not listed: ignored
        QCOMPARE(m_store->selectedDaemonId(), std::optional<int64_t>(9));
        // A fresh store has no choice in memory, so the 9 checked below can only come from the
        // defaults.
        makeStore();
        refresh();
        QCOMPARE(m_store->selectedDaemonId(), std::optional<int64_t>(9));
        // Once gone, this computer is chosen again.
        m_macs->removeMac(9);
        refresh();
        QCOMPARE(m_store->selectedDaemonId(), std::optional<int64_t>(4));
    }

    // A computer whose ports fail shows the relay's own words (a bare code
    // said as a refusal), or the status.
    void failuresShowTheRelaysWords_data()
    {
        QTest::addColumn<RelayPeerReply>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("message") << RelayPeerReply::json(503, {{"message", "Office is asleep"}}) << "Office is asleep";
        QTest::newRow("error") << RelayPeerReply::json(500, {{"error", "ports_unavailable"}})
                               << QStringLiteral("The relay refused the request (HTTP 500, \u201Cports_unavailable\u201D).");
        QTest::newRow("no text") << RelayPeerReply::bytes(502, QByteArray()) << "HTTP 502";
    }
    void failuresShowTheRelaysWords()
    {
        QFETCH(RelayPeerReply, reply);
        QFETCH(QString, message);
        // Office is the only computer listed, so its one failure is also the failure of every
        // computer, which turns the page state to Failed.
        m_macs->putMac(mac(9, "Office"));
        m_macs->scriptNext(RelayMacsPeer::Route::Ports, {reply});
        refresh();
        QCOMPARE(group(9).state.kind(), Kind::Failed);
        QCOMPARE(group(9).state.text(), message);
        // Every computer failed and none has a port: the page-level failure, same words.
        QCOMPARE(m_store->loadState().kind(), Kind::Failed);
        QCOMPARE(m_store->loadState().text(), message);

        // The list itself failing: this computer alone, the failure in its words.
        m_macs->scriptNext(RelayMacsPeer::Route::Daemons, {reply});
        // The scripted reply to the ports request was used up by the first refresh; this time the
        // list request gets it, so no computer is known and the store falls back to id 0.
        refresh();
        QCOMPARE(ids(), (QList<int64_t>{0}));
        QCOMPARE(m_store->loadState().kind(), Kind::Failed);
        QCOMPARE(m_store->loadState().text(), message);
    }

    void signedOutShowsThisComputersAllowlist()
    {
        // A real socket held by this process: the store has to find it by looking at the system,
        // since the allowlist file holds no more than a number and a label.
        LoneListener server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // Reserves a port number without listening on it, so no other program can start listening
        // there in mid-test. Both objects must live until the last check.
        QuietPort quiet;
        QVERIFY(quiet.hold());
        allowlist({{int64_t(server.port()), QString()}, {int64_t(quiet.port()), QStringLiteral("docs")}});
        RelayAuthTokenStore::clear();
        refresh();
        QCOMPARE(m_store->loadState().kind(), Kind::Loaded);
        QCOMPARE(ids(), (QList<int64_t>{0}));
        const MachinePortsGroup &here = group(0);
        QCOMPARE(here.name(), QStringLiteral("This computer"));
        QVERIFY(here.isLocal && here.isOnline);
        QCOMPARE(here.ports.size(), 2);
        // The live socket: its process name stands in for the empty label.
        QCOMPARE(here.ports.at(0).port, int64_t(server.port()));
        QVERIFY(here.ports.at(0).listening);
        QCOMPARE(here.ports.at(0).bindAddr, QStringLiteral("127.0.0.1"));
        // The test itself owns the listening socket, so the process found for it must be this one.
        QCOMPARE(here.ports.at(0).pid, std::optional<int64_t>(QCoreApplication::applicationPid()));
        QVERIFY(!here.ports.at(0).process.isEmpty());
        QCOMPARE(here.ports.at(0).origin, PortOrigin::Pinned);
        // Nothing listens on the other.
        QCOMPARE(here.ports.at(1).process, QStringLiteral("docs"));
        QVERIFY(!here.ports.at(1).listening);
        // With no socket to read an address from, a port that is not listening is given the IPv4
        // loopback address.
        QCOMPARE(here.ports.at(1).bindAddr, QStringLiteral("127.0.0.1"));
        QCOMPARE(m_store->selectedDaemonId(), std::optional<int64_t>(0));
    }

    // Shown alone, this computer is named in the language of the moment: its
    // picker row after a switch reads the new language's words.
    void thisComputerAloneFollowsALanguageSwitch()
    {
        RelayAuthTokenStore::clear();
        refresh();
        QCOMPARE(ids(), (QList<int64_t>{0}));
        // No refresh follows the switch, so a name stored at refresh time would still be English.
        // The language is set back before the first check, because a failing check returns at once
        // and would leave German on for later tests.
        LanguageManager::shared().setLanguage(QStringLiteral("de"));
        const QList<MachinePickerItem> items = LocalServersRules::pickerItems(m_store->machines());
        const QString thisComputer = t("macos.local_servers.this_mac");
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
        QCOMPARE(thisComputer, QStringLiteral("Dieser Computer"));
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.at(0).title, thisComputer);
        QVERIFY2(items.at(0).subtitle.endsWith(QStringLiteral(" \u00B7 ") + thisComputer), qPrintable(items.at(0).subtitle));
        QCOMPARE(items.at(0).hostName, std::optional<QString>(thisComputer));
    }

    void fallbackStates_data()
    {
        QTest::addColumn<bool>("signedIn");
        // The state travels as an int, which spares declaring Kind as a meta type.
        QTest::addColumn<int>("state");
        QTest::newRow("signed out") << false << int(Kind::Unavailable);
        QTest::newRow("no active computer") << true << int(Kind::Empty);
    }
    void fallbackStates()
    {
        QFETCH(bool, signedIn);
        QFETCH(int, state);
        if (!signedIn)
            RelayAuthTokenStore::clear();
        // A revoked computer alone counts as no computer: signed in, the list is read and comes
        // out empty (Empty), while signed out there is no list to read (Unavailable).
        m_macs->putMac(mac(6, "Old", true, true));
        refresh();
        QCOMPARE(int(m_store->loadState().kind()), state);
        QCOMPARE(ids(), (QList<int64_t>{0}));
        // No allowlist file exists here. With ports in it, the signed-out page is Loaded instead,
        // as signedOutShowsThisComputersAllowlist shows.
        QCOMPARE(group(0).state.kind(), Kind::Empty);
    }

    // Refreshes overlap (the page's appearance, its button, the actions):
    // an older refresh's answer that comes late is dropped.
    void aLateAnswerOfAnOlderRefreshIsDropped()
    {
        m_macs->putMac(mac(9, "Office"));
        const json older{{"ports", {port(3000, "old-server", "discovered")}}};
        const json newer{{"ports", {port(4000, "new-server", "discovered")}}};
        m_macs->setPorts(9, newer);
        m_macs->holdPorts(9, true);
        QCoro::Task<> first = m_store->refresh();
        // Waits until the first refresh really has its ports request parked at the peer. Without
        // this the second refresh could overtake it, and the order under test would not be
        // certain.
        QTRY_COMPARE(m_macs->heldPortRequests(9), 1);
        // Lets later requests through while the parked one stays parked, so the second refresh
        // gets port 4000 and finishes first.
        m_macs->holdPorts(9, false);
        refresh();
        QCOMPARE(group(9).ports.constFirst().port, int64_t(4000));
        // Created after the second refresh, so it counts nothing but changes caused by the late
        // answer, and there must be none.
        QSignalSpy changes(m_store.get(), &LocalServersStore::machinesChanged);
        // The first refresh gets its answer only now, and runs to its end.
        m_macs->releaseHeldPorts(9, older);
        AsyncWait::wait(std::move(first));
        // One request from each refresh, which proves that the late answer belonged to a real
        // request and that dropping it caused no retry.
        QCOMPARE(m_macs->portRequests(9), 2);
        QCOMPARE(group(9).ports.constFirst().port, int64_t(4000));
        QCOMPARE(changes.size(), 0);
        QCOMPARE(m_store->loadState().kind(), Kind::Loaded);
    }

    // ---- actions ---------------------------------------------------------------------

    void addingGoesToThisComputersAllowlist()
    {
        seedAccount();
        refresh();
        // The store trims spaces and tabs from the ends of a label before saving it; the allowlist
        // itself keeps labels as given. This computer is the default choice, so the add is
        // allowed.
        AsyncWait::wait(m_store->addPort(3000, QStringLiteral("  api \t")));
        QCOMPARE(m_store->actionOutcome().text(), QString());
        QCOMPARE(PortAllowlistStore(m_allowlistPath).entries(), (QList<PortAllowlistStore::Entry>{{3000, "api"}}));
        // A line break is not trimmed, unlike the spaces and the tab above. The entry is the last
        // one because the file is ordered by port, 3001 after 3000.
        AsyncWait::wait(m_store->addPort(3001, QStringLiteral("web\n")));
        QCOMPARE(PortAllowlistStore(m_allowlistPath).entries().last().label, QStringLiteral("web\n"));
        // Out of range: the allowlist's words, no refresh.
        const int before = m_macs->daemonRequests();
        AsyncWait::wait(m_store->addPort(70000, QStringLiteral("x")));
        QCOMPARE(m_store->actionOutcome().text(), QStringLiteral("Port 70000 must be an integer between 1 and 65535."));
        QCOMPARE(m_macs->daemonRequests(), before);
        // Another computer chosen: refused, nothing written.
        m_store->selectMachine(9);
        AsyncWait::wait(m_store->addPort(3002, QString()));
        QCOMPARE(m_store->actionOutcome().text(), t("macos.local_servers.add_remote_blocked"));
        // Still the two entries for 3000 and 3001; 3002 was not written.
        QCOMPARE(PortAllowlistStore(m_allowlistPath).entries().size(), 2);
    }

    // Qt's shared pool busy to its last thread (the renderer and every
    // QtConcurrent job share it): an added port still reaches the file,
    // which another program or a stuck network home may hold.
    void anAddNeedsNoneOfQtsSharedPool()
    {
        seedAccount();
        refresh();
        QThreadPool *shared = QThreadPool::globalInstance();
        const int threads = shared->maxThreadCount();
        QSemaphore started;
        QSemaphore release;
        // Declared outside the block so that the task outlives the blocked pool and can be awaited
        // once the threads are free.
        std::optional<QCoro::Task<>> adding;
        {
            // Runs on every way out of the block, a failed check included. It must wait for the
            // jobs, not just release them, because they use the two semaphores by reference and
            // those die with this function.
            const auto freed = qScopeGuard([&] {
                release.release(threads);
                shared->waitForDone();
            });
            for (int i = 0; i < threads; ++i) {
                shared->start([&] {
                    started.release();
                    release.acquire();
                });
            }
            // Each job gives one permit once it runs, so with 8 threads this needs 8 permits: the
            // pool is then truly full, not merely queued up.
            QVERIFY(started.tryAcquire(threads, 30000));
            adding.emplace(m_store->addPort(3000, QStringLiteral("api")));
            // Reads the file on the test's own thread while every pool thread is still blocked, so
            // the write must have been done somewhere else.
            QTRY_COMPARE_WITH_TIMEOUT(PortAllowlistStore(m_allowlistPath).entries(),
                                      (QList<PortAllowlistStore::Entry>{{3000, "api"}}), 20000);
        }
        // Awaited only now, so the test makes no claim about the steps that follow the write.
        AsyncWait::wait(std::move(*adding));
        QCOMPARE(m_store->actionOutcome().text(), QString());
    }

    void anAddOverAnUnreadableAllowlistSaysWhereItWent()
    {
        QVERIFY(showUnreadableAllowlist());
        QVERIFY(m_store->allowlistWarning().contains(QStringLiteral("port-allowlist.json")));
        AsyncWait::wait(m_store->addPort(3000, QString()));
        // The add succeeds, and the outcome still carries a text: it names the file that the
        // unreadable list was moved to. The new file reads, so the warning is gone and the one
        // added port is shown.
        QVERIFY2(m_store->actionOutcome().text().contains(QStringLiteral("port-allowlist.json.unreadable-")),
                 qPrintable(m_store->actionOutcome().text()));
        QCOMPARE(m_store->allowlistWarning(), QString());
        QCOMPARE(group(0).ports.size(), 1);
    }

    // The allowlist's own words, shown already, follow a language switch: a
    // refused port and the warning about a file that does not read.
    void theAllowlistsWordsFollowALanguageSwitch()
    {
        QVERIFY(showUnreadableAllowlist());
        // A refused port leaves the file as it is, so the outcome and the warning are both on show
        // when the language changes.
        AsyncWait::wait(m_store->addPort(70000, QStringLiteral("x")));
        const QString englishWarning = m_store->allowlistWarning();
        QVERIFY(englishWarning.contains(QStringLiteral("port-allowlist.json")));
        QSignalSpy warningShownAgain(m_store.get(), &LocalServersStore::allowlistWarningChanged);

        LanguageManager::shared().setLanguage(QStringLiteral("de"));
        const QString refused = m_store->actionOutcome().text();
        const QString refusedInGerman = t("local_servers.allowlist.invalid_port", {QStringLiteral("70000")});
        const QString warning = m_store->allowlistWarning();
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
        QCOMPARE(refused, refusedInGerman);
        QVERIFY2(warning != englishWarning && warning.contains(QStringLiteral("port-allowlist.json")), qPrintable(warning));
        // One signal for the switch to German and one for the switch back to English.
        QCOMPARE(warningShownAgain.size(), 2);
    }

    void removing()
    {
        seedAccount();
        allowlist({{3000, "web"}});
        refresh();
        // Removing takes the computer's id and does not look at the selection: 4 is selected here,
        // yet 9 is refused as another computer's port.
        AsyncWait::wait(m_store->removePort(3000, 9));
        QCOMPARE(m_store->actionOutcome().text(), t("local_servers.remove_remote"));
        AsyncWait::wait(m_store->removePort(3000, 77));
        QCOMPARE(m_store->actionOutcome().text(), t("local_servers.unknown_machine"));
        // Shown already, the outcome follows the language.
        LanguageManager::shared().setLanguage(QStringLiteral("de"));
        const QString german = m_store->actionOutcome().text();
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
        QVERIFY(german != t("local_servers.unknown_machine"));
        const int before = m_macs->daemonRequests();
        AsyncWait::wait(m_store->removePort(4000, 4));
        // A port missing from the allowlist is reported, but the list is still read again. An
        // out-of-range add, by contrast, makes no request.
        QCOMPARE(m_macs->daemonRequests(), before + 1);
        QCOMPARE(m_store->actionOutcome().text(), QStringLiteral("Port 4000 is not in the allowlist."));
        AsyncWait::wait(m_store->removePort(3000, 4));
        QCOMPARE(m_store->actionOutcome().text(), QString());
        QVERIFY(PortAllowlistStore(m_allowlistPath).entries().isEmpty());
    }

    void pinning()
    {
        seedAccount();
        refresh();
        // A copy, not a reference: pinning refreshes the groups, and the same port is used again
        // for the refused pin at the end.
        const LocalServerPort vite = group(9).discovered().constFirst();
        AsyncWait::wait(m_store->pinDiscovered(vite, 9));
        QCOMPARE(m_macs->pins().size(), 1);
        QCOMPARE(m_macs->pins().constFirst().label, QStringLiteral("vite"));
        // The relay's record changed and the list was read again.
        QCOMPARE(group(9).pinned().size(), 2);
        // This computer: the allowlist gains the port, labelled with its process.
        const LocalServerPort node = group(4).discovered().constFirst();
        AsyncWait::wait(m_store->pinDiscovered(node, 4));
        QCOMPARE(PortAllowlistStore(m_allowlistPath).entries(), (QList<PortAllowlistStore::Entry>{{3000, "node"}}));
        // Refused: the relay's words, no refresh.
        m_macs->scriptNext(RelayMacsPeer::Route::Pin, {RelayPeerReply::json(403, {{"message", "Pinning is off for Office"}})});
        const int before = m_macs->daemonRequests();
        AsyncWait::wait(m_store->pinDiscovered(vite, 9));
        QCOMPARE(m_store->actionOutcome().text(), QStringLiteral("Pinning is off for Office"));
        QCOMPARE(m_macs->daemonRequests(), before);
    }

    // A port of this computer opens where its socket listens.
    void aPortOfThisComputerOpensWhereItListens_data()
    {
        QTest::addColumn<QString>("bind");
        QTest::addColumn<QString>("opened");
        // The brackets of an IPv6 address appear once in the result, whether or not the bind
        // address had them.
        QTest::newRow("IPv6 loopback") << "[::1]" << "http://[::1]:3000/";
        QTest::newRow("IPv6 loopback, bare") << "::1" << "http://[::1]:3000/";
        QTest::newRow("IPv4 loopback") << "127.0.0.1" << "http://127.0.0.1:3000/";
        QTest::newRow("another IPv4 loopback") << "127.0.0.2" << "http://127.0.0.2:3000/";
        QTest::newRow("every IPv4 interface") << "0.0.0.0" << "http://127.0.0.1:3000/";
        QTest::newRow("every interface") << "[::]" << "http://localhost:3000/";
        QTest::newRow("a LAN address") << "192.168.1.5" << "http://192.168.1.5:3000/";
        QTest::newRow("none given") << "" << "http://localhost:3000/";
        QTest::newRow("not an address") << "*" << "http://localhost:3000/";
    }
    void aPortOfThisComputerOpensWhereItListens()
    {
        QFETCH(QString, bind);
        QFETCH(QString, opened);
        m_macs->putMac(mac(4, "Studio.local", false));
        // The temporary UTF-8 bytes live until the end of this statement, and port() has put the
        // text into its JSON by then.
        m_macs->setPorts(4, {{"ports", {port(3000, "node", "discovered", true, bind.toUtf8().constData())}}});
        refresh();
        AsyncWait::wait(m_store->openPort(group(4).ports.constFirst(), 4));
        QCOMPARE(m_browser.opened(), (QList<QUrl>{QUrl(opened)}));
        QCOMPARE(m_store->actionOutcome().text(), QString());
    }

    void openingAPortOfThisComputer()
    {
        seedAccount();
        refresh();
        AsyncWait::wait(m_store->openPort(group(4).ports.constFirst(), 4));
        QCOMPARE(m_browser.opened(), (QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:3000/"))}));
        QVERIFY(m_macs->tunnelRequests().isEmpty());
        // A port that is not listening: nothing at all.
        AsyncWait::wait(m_store->openPort(group(9).pinned().constFirst(), 9));
        QCOMPARE(m_browser.opened().size(), 1);
        QCOMPARE(m_store->actionOutcome().text(), QString());
    }

    // A tunnel's address comes from the relay: it is opened only when it is
    // an http(s) address somewhere else.
    void tunnels_data()
    {
        QTest::addColumn<json>("reply");
        QTest::addColumn<QString>("opened");  // "" for none
        QTest::addColumn<QString>("message");
        const QString noUrl = t("macos.local_servers.tunnel_no_url");
        QTest::newRow("authUrl first") << json{{"slug", "s"}, {"url", "https://t.example/s/"}, {"authUrl", "https://t.example/auth?x=1"}}
                                       << "https://t.example/auth?x=1" << "";
        QTest::newRow("url") << json{{"slug", "s"}, {"url", "https://t.example/s/"}} << "https://t.example/s/" << "";
        QTest::newRow("http") << json{{"slug", "s"}, {"url", "http://t.example:8443/s/"}} << "http://t.example:8443/s/" << "";
        QTest::newRow("localhost") << json{{"slug", "s"}, {"url", "http://localhost:5173/"}} << "" << noUrl;
        QTest::newRow("loopback") << json{{"slug", "s"}, {"url", "http://127.0.0.1:5173/"}} << "" << noUrl;
        QTest::newRow("file scheme") << json{{"slug", "s"}, {"url", "file:///etc/passwd"}} << "" << noUrl;
        // The authUrl is chosen first and then judged. When it is refused there is no falling back
        // to the url, even though that one would pass.
        QTest::newRow("custom scheme authUrl")
            << json{{"slug", "s"}, {"url", "https://t.example/s/"}, {"authUrl", "vscode://open?x=1"}} << "" << noUrl;
        QTest::newRow("not an address") << json{{"slug", "s"}, {"url", "tunnel ready"}} << "" << noUrl;
    }
    void tunnels()
    {
        QFETCH(json, reply);
        QFETCH(QString, opened);
        QFETCH(QString, message);
        seedAccount();
        refresh();
        m_macs->setTunnel(9, 5173, reply);
        AsyncWait::wait(m_store->openPort(group(9).discovered().constFirst(), 9));
        // The tunnel is requested in every row, including those whose address is then not opened:
        // the check is on the answer.
        QCOMPARE(m_macs->tunnelRequests().size(), 1);
        QCOMPARE(m_macs->tunnelRequests().constFirst().localPort, int64_t(5173));
        QCOMPARE(m_browser.opened(), opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(opened)});
        QCOMPARE(m_store->actionOutcome().text(), message);
    }

    void tunnelFailures_data()
    {
        QTest::addColumn<RelayPeerReply>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("relay message") << RelayPeerReply::json(409, {{"message", "Office is offline"}}) << "Office is offline";
        QTest::newRow("no message") << RelayPeerReply::bytes(502, QByteArray()) << "HTTP 502";
        // The connection ends without a response, so there is neither a relay message nor a status
        // to show and the app's own text is used.
        QTest::newRow("no reply") << RelayPeerReply::drop() << t("macos.local_servers.tunnel_failed");
    }
    void tunnelFailures()
    {
        QFETCH(RelayPeerReply, reply);
        QFETCH(QString, message);
        seedAccount();
        refresh();
        m_macs->scriptNext(RelayMacsPeer::Route::Tunnel, {reply});
        AsyncWait::wait(m_store->openPort(group(9).discovered().constFirst(), 9));
        QCOMPARE(m_store->actionOutcome().text(), message);
        QVERIFY(m_browser.opened().isEmpty());
        // A computer no longer listed.
        AsyncWait::wait(m_store->openPort(group(9).discovered().constFirst(), 77));
        QCOMPARE(m_store->actionOutcome().text(), t("macos.local_servers.tunnel_unknown_machine"));
    }
};

// Supplies the program's main function. The class has Q_OBJECT inside a .cpp file, so the moc
// output must be included after it.
VORLIX_TEST_MAIN_CORE(LocalServersStoreTest)
#include "LocalServersStoreTest.moc"
