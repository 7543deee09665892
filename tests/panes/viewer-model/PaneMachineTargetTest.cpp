// The machine a viewer shows, with the relay peer: the same machine under
// another name is no switch; the relay pane source is made for the relay of
// the moment, and carries the account token to a relay on this computer.

#include "account/AccountTestSupport.h"
#include "support/AsyncWait.h"
#include "support/TestMain.h"

#include <Account/MachineTarget.h>
#include <Account/RelayEndpoint.h>
#include <Account/RelaySettings.h>
#include <Panes/PaneMachineTarget.h>
#include <TerminalViewerCore/RelayPaneSource.h>

#include <relay/RelayPeer.h>

#include <QTest>

// Follows a PaneMachineTarget as targets are applied to it and checks the relay source that comes
// out. One test moves a single object from this machine to two remote ones and back, comparing
// return value, id, name and source on the way. The other sets a custom endpoint in the settings
// before applying a remote target, then compares the source's base URL and, for the peer, the
// request that arrives there.
class PaneMachineTargetTest : public QObject {
    Q_OBJECT

private:
    RelayPeer m_relay;

private slots:
    void initTestCase()
    {
        AccountTestSupport::useBuiltInBases();
        QVERIFY(m_relay.start());
    }

    void switching()
    {
        RelaySettings settings(nullptr);
        PaneMachineTarget machine(settings, nullptr, [] { return std::optional(QStringLiteral("token")); });
        // Taken once, before any switch, and used to the end: the reader has to give the source of
        // the current target, not the one from when it was made.
        const PaneMachineTarget::SourceReader reader = machine.sourceReader();
        // A new target already stands on this machine, so applying it again reports no switch.
        QVERIFY(!machine.apply(MachineTarget::thisMac()));
        QVERIFY(!machine.isRemote());

        QVERIFY(machine.apply(MachineTarget::remote(42, QStringLiteral("Studio"))));
        QVERIFY(machine.isRemote());
        QCOMPARE(machine.remoteDaemonId(), std::optional<int64_t>(42));
        QCOMPARE(reader(), machine.remoteSource());
        QCOMPARE(reader()->target().daemonId, 42);
        // Holding the pointer keeps this source alive, so the later comparison proves it is the
        // same object and not a new one at a reused address.
        const std::shared_ptr<RelayPaneSource> studio = reader();

        // Id 42 is unchanged, so the call returns false and the new name is dropped: the name
        // stays "Studio" and the source is not rebuilt.
        QVERIFY(!machine.apply(MachineTarget::remote(42, QStringLiteral("Renamed"))));
        QCOMPARE(machine.remoteMachineName(), std::optional(QStringLiteral("Studio")));
        QCOMPARE(reader(), studio);

        QVERIFY(machine.apply(MachineTarget::remote(43, QStringLiteral("Laptop"))));
        QCOMPARE(reader()->target().daemonId, 43);

        QVERIFY(machine.apply(MachineTarget::thisMac()));
        QVERIFY(!machine.isRemote());
        // On this machine the reader gives null, so its callers have to expect that.
        QCOMPARE(reader(), nullptr);
        QCOMPARE(machine.remoteDaemonId(), std::nullopt);
        QCOMPARE(machine.remoteMachineName(), std::nullopt);
    }

    void relayOfTheMoment_data()
    {
        QTest::addColumn<QString>("custom");  // "" the relay peer
        QTest::addColumn<QString>("expectedBase");
        // Both columns are empty because the test fills in the peer's own address for them.
        QTest::newRow("relay on this computer") << QString() << QString();
        // The account token never goes in plain http to another host.
        QTest::newRow("plain http elsewhere") << QStringLiteral("http://relay.example.com/")
                                              << AccountTestSupport::globalBase;
    }

    void relayOfTheMoment()
    {
        QFETCH(QString, custom);
        QFETCH(QString, expectedBase);
        const QString peer = m_relay.baseUrl().toString();
        RelaySettings settings(nullptr);
        settings.setEndpoint(RelayEndpoint::custom(custom.isEmpty() ? peer + QStringLiteral("/") : custom));
        PaneMachineTarget machine(settings, nullptr, [] { return std::optional(QStringLiteral("token")); });
        QVERIFY(machine.apply(MachineTarget::remote(42, QStringLiteral("Studio"))));
        // The peer's address went in with a slash added and must come out without it, since QUrl
        // counts the two as different.
        QCOMPARE(machine.remoteSource()->baseURL(), QUrl(expectedBase.isEmpty() ? peer : expectedBase));
        // The other row ends here: its source points at the built-in base, and listing panes would
        // send a request out of the test.
        if (!expectedBase.isEmpty())
            return;

        // Emptied first, so that the count of 1 below is this listing alone.
        m_relay.clearRequests();
        try {
            AsyncWait::wait(machine.remoteSource()->listPanes());
        } catch (...) {
            // The peer has no roster scripted: only the request matters here.
        }
        // Exactly one request also means that the failed listing is not repeated. A failed
        // comparison returns here, so first() below is not reached on an empty list.
        QCOMPARE(m_relay.count("GET", "/api/panes"), 1);
        QCOMPARE(m_relay.requests("GET", "/api/panes").first().header("Authorization"), QByteArray("Bearer token"));
    }
};

VORLIX_TEST_MAIN_CORE(PaneMachineTargetTest)
#include "PaneMachineTargetTest.moc"
