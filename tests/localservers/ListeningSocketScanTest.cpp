// This computer's listening sockets: the lines of `ss -Htlnp` and of
// /proc/net/tcp{,6} read into ports with their process, address and reach;
// and the real listing finding servers this test starts on 127.0.0.1 and on
// ::1, both labelled as reachable from this computer only.

#include "support/LonePorts.h"
#include "support/TestMain.h"

#include <LocalServers/ListeningSocketScan.h>
#include <LocalServers/LocalServersRules.h>
#include <Platform/ProcessRunner.h>

#include <QHostAddress>
#include <QTcpServer>
#include <QTest>

using Table = ListeningSocketScan::Table;
// QTest data columns carry their cells by metatype, so this declaration is what lets
// ssLines_data() hand whole LiveListen values to ssLines().
Q_DECLARE_METATYPE(LiveListen)

class ListeningSocketScanTest : public QObject {
    Q_OBJECT

    static LiveListen listen(std::optional<int64_t> pid, const char *process, const char *bind, bool reachable)
    {
        // The fields are filled by position: pid, process, bind address, reachable. A socket whose
        // owner is unknown has std::nullopt and an empty process name, not a pid of 0.
        return LiveListen{pid, QString::fromUtf8(process), QString::fromUtf8(bind), reachable};
    }

private Q_SLOTS:
    // Each row is one line of ss output with the single entry it must give. Port 0 can mark an
    // ignored line because ports below 1024 are not listed anyway.
    void ssLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<qint64>("port");  // 0: ignored
        QTest::addColumn<LiveListen>("expected");
        QTest::newRow("wildcard IPv4") << QByteArray(R"(LISTEN 0 511 0.0.0.0:3000 0.0.0.0:* users:(("node",pid=4242,fd=23)))")
                                       << qint64(3000) << listen(4242, "node", "0.0.0.0", true);
        QTest::newRow("dual-stack star") << QByteArray(R"(LISTEN 0 511 *:3001 *:* users:(("node",pid=4242,fd=24)))")
                                         << qint64(3001) << listen(4242, "node", "0.0.0.0", true);
        QTest::newRow("IPv4 loopback") << QByteArray(R"(LISTEN 0 511 127.0.0.1:5173 0.0.0.0:* users:(("node",pid=4243,fd=24)))")
                                       << qint64(5173) << listen(4243, "node", "127.0.0.1", false);
        // An IPv6 address has colons of its own, so only the last one separates the port:
        // [::1]:5174 gives the address [::1], brackets kept, and port 5174.
        QTest::newRow("IPv6 loopback") << QByteArray(R"(LISTEN 0 511 [::1]:5174 [::]:* users:(("node",pid=4243,fd=25)))")
                                       << qint64(5174) << listen(4243, "node", "[::1]", false);
        QTest::newRow("IPv6 wildcard") << QByteArray(R"(LISTEN 0 511 [::]:8080 [::]:* users:(("python3",pid=7,fd=3)))")
                                       << qint64(8080) << listen(7, "python3", "[::]", true);
        // ss leaves out the users:(...) part for processes it may not inspect. The socket must
        // still be listed, just without an owner.
        QTest::newRow("another user's, no process") << QByteArray("LISTEN 0 128 0.0.0.0:2024 0.0.0.0:*")
                                                    << qint64(2024) << listen(std::nullopt, "", "0.0.0.0", true);
        QTest::newRow("scoped address") << QByteArray(R"(LISTEN 0 4096 127.0.0.53%lo:1053 0.0.0.0:*)")
                                        << qint64(1053) << listen(std::nullopt, "", "127.0.0.53", false);
        // This row and the next pin the lower bound from both sides: 1024 is kept, 1023 is
        // dropped.
        QTest::newRow("port 1024 is listed") << QByteArray("LISTEN 0 1 127.0.0.1:1024 0.0.0.0:*")
                                             << qint64(1024) << listen(std::nullopt, "", "127.0.0.1", false);
        QTest::newRow("port 1023 is not") << QByteArray("LISTEN 0 1 127.0.0.1:1023 0.0.0.0:*") << qint64(0) << LiveListen{};
        // Port 4000 is high enough to be listed, so it is the ESTAB state alone that must rule
        // this line out.
        QTest::newRow("not a listener") << QByteArray("ESTAB 0 0 127.0.0.1:4000 127.0.0.1:5000") << qint64(0) << LiveListen{};
        QTest::newRow("garbage") << QByteArray("nothing to see") << qint64(0) << LiveListen{};
    }
    void ssLines()
    {
        QFETCH(QByteArray, line);
        QFETCH(qint64, port);
        QFETCH(LiveListen, expected);
        const Table table = ListeningSocketScan::parseSs(line + '\n');
        // An ignored line must leave no entry at all. Returning here also means the empty
        // LiveListen{} in those rows is never compared.
        if (port == 0) {
            QVERIFY(table.isEmpty());
            return;
        }
        // Comparing the whole key list proves that the line gave exactly one port, not merely that
        // the port is present.
        QCOMPARE(table.keys(), (QList<int64_t>{port}));
        QCOMPARE(table.value(port), expected);
    }

    // The table holds one entry per port, so sockets sharing a port must be merged. A reachable
    // one beats a loopback one in either order; between two loopback sockets the first line stays.
    void theReachableSocketWinsItsPort()
    {
        const QByteArray loopbackFirst("LISTEN 0 1 127.0.0.1:3000 0.0.0.0:*\nLISTEN 0 1 *:3000 *:*\n");
        QCOMPARE(ListeningSocketScan::parseSs(loopbackFirst).value(3000).bindAddr, QStringLiteral("0.0.0.0"));
        // The same pair reversed: a later loopback line must not overwrite the reachable entry,
        // which would make an exposed port look private.
        const QByteArray wildcardFirst("LISTEN 0 1 *:3000 *:*\nLISTEN 0 1 127.0.0.1:3000 0.0.0.0:*\n");
        QCOMPARE(ListeningSocketScan::parseSs(wildcardFirst).value(3000).bindAddr, QStringLiteral("0.0.0.0"));
        const QByteArray twoLoopbacks("LISTEN 0 1 127.0.0.1:3000 0.0.0.0:*\nLISTEN 0 1 [::1]:3000 [::]:*\n");
        QCOMPARE(ListeningSocketScan::parseSs(twoLoopbacks).value(3000).bindAddr, QStringLiteral("127.0.0.1"));
    }

    void procNet()
    {
        const QByteArray tcp(
            "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
            "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 1 1\n"
            "   1: 00000000:0BB8 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 2 1\n"
            "   2: 0100007F:1F91 0100007F:D672 01 00000000:00000000 00:00000000 00000000  1000        0 3 1\n"
            "   3: 0100007F:0016 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 4 1\n");
        // An IPv6 address is four 32-bit words, each byte-reversed like the IPv4 one, so ::1 ends
        // in 01000000. These rows stop soon after the state column, so the parser must not insist
        // on the later ones.
        const QByteArray tcp6(
            "  sl  local_address                         remote_address                        st ...\n"
            "   0: 00000000000000000000000001000000:1F92 00000000000000000000000000000000:0000 0A 0\n"
            "   1: 00000000000000000000000000000000:1F93 00000000000000000000000000000000:0000 0A 0\n");
        const Table table = ListeningSocketScan::parseProcNet(tcp, tcp6);
        // Both tables end up in one result, with ports in ascending order although 8080 is read
        // before 3000. The extra parentheses keep the commas in the braces from splitting the
        // macro's arguments.
        QCOMPARE(table.keys(), (QList<int64_t>{3000, 8080, 8082, 8083}));
        // These tables name no process, so every entry read from them is expected without pid and
        // name.
        QCOMPARE(table.value(8080), listen(std::nullopt, "", "127.0.0.1", false));
        QCOMPARE(table.value(3000), listen(std::nullopt, "", "0.0.0.0", true));
        QCOMPARE(table.value(8082), listen(std::nullopt, "", "[::1]", false));
        QCOMPARE(table.value(8083), listen(std::nullopt, "", "[::]", true));
    }

    void loopback_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("loopback");
        QTest::newRow("127.0.0.1") << "127.0.0.1" << true;
        QTest::newRow("127.1.2.3") << "127.1.2.3" << true;
        QTest::newRow("::1") << "::1" << true;
        QTest::newRow("[::1]") << "[::1]" << true;
        // An IPv4 loopback address wrapped in IPv6 form counts as loopback too, brackets included.
        QTest::newRow("mapped") << "[::ffff:127.0.0.1]" << true;
        QTest::newRow("0.0.0.0") << "0.0.0.0" << false;
        QTest::newRow("::") << "::" << false;
        QTest::newRow("LAN") << "192.168.1.5" << false;
        // Names are not resolved: only a literal address can be loopback, so even localhost gives
        // false.
        QTest::newRow("a name") << "localhost" << false;
        QTest::newRow("empty") << "" << false;
    }
    void loopback()
    {
        QFETCH(QString, host);
        QFETCH(bool, loopback);
        QCOMPARE(ListeningSocketScan::isLoopback(host), loopback);
    }

    // Real servers on both loopbacks, found by the real listing.
    void serversOnBothLoopbacksAreFoundAndLabelledLoopback()
    {
        LoneListener v4;
        QVERIFY(v4.listen(QHostAddress::LocalHost));
        // A plain server tries ::1 first, so a machine without IPv6 loopback skips the test
        // instead of failing at the QVERIFY on v6 below.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHostIPv6))
            QSKIP("no IPv6 loopback here");
        probe.close();
        LoneListener v6;
        QVERIFY(v6.listen(QHostAddress::LocalHostIPv6));
        // The scan sees only sockets open at this moment, so both listeners must already be
        // listening and stay in scope until here.
        const Table table = ListeningSocketScan::scan(SystemProcessRunner::shared());
        QVERIFY2(table.contains(v4.port()), "the 127.0.0.1 server was not listed");
        QVERIFY2(table.contains(v6.port()), "the ::1 server was not listed");
        const LiveListen four = table.value(v4.port());
        const LiveListen six = table.value(v6.port());
        QCOMPARE(four.bindAddr, QStringLiteral("127.0.0.1"));
        QCOMPARE(six.bindAddr, QStringLiteral("[::1]"));
        QVERIFY(!four.reachable);
        QVERIFY(!six.reachable);
        // The listeners live in this process, so the pid found must be the test's own. Entries
        // from the kernel tables have no pid, so this also needs the ss listing to have worked.
        QCOMPARE(four.pid, std::optional<int64_t>(QCoreApplication::applicationPid()));
        // The label is taken from scopeText() rather than written out, so the comparison does not
        // depend on the wording or language. The last check makes sure that label is not simply
        // given to every address.
        const QString loopbackLabel = LocalServersRules::scopeText(true, QStringLiteral("127.0.0.1"));
        QCOMPARE(LocalServersRules::scopeText(true, four.bindAddr), loopbackLabel);
        QCOMPARE(LocalServersRules::scopeText(true, six.bindAddr), loopbackLabel);
        QVERIFY(LocalServersRules::scopeText(true, QStringLiteral("0.0.0.0")) != loopbackLabel);
    }

    // Without ss the kernel's tables still give the same sockets.
    void withoutSsTheKernelTablesAnswer()
    {
        LoneListener v4;
        QVERIFY(v4.listen(QHostAddress::LocalHost));
        // Each request is answered as if the program could not be started, which must send scan()
        // on to the kernel's tables.
        FakeProcessRunner noSs([](const ProcessRequest &) {
            ProcessResult result;
            result.outcome = ProcessResult::Outcome::FailedToStart;
            return result;
        });
        const Table table = ListeningSocketScan::scan(noSs);
        // One request only: a failed start is not retried.
        QCOMPARE(noSs.requests().size(), 1);
        QCOMPARE(noSs.requests().constFirst().arguments, QStringList{QStringLiteral("-Htlnp")});
        // The request must carry a time limit, so that an ss that hangs cannot hold up the scan
        // for good.
        QVERIFY(noSs.requests().constFirst().timeout > std::chrono::milliseconds(0));
        // The kernel tables are the real ones and may list other programs' sockets, so only this
        // test's own port is looked for.
        QVERIFY(table.contains(v4.port()));
        QCOMPARE(table.value(v4.port()).bindAddr, QStringLiteral("127.0.0.1"));
    }
};

VORLIX_TEST_MAIN_CORE(ListeningSocketScanTest)
#include "ListeningSocketScanTest.moc"
