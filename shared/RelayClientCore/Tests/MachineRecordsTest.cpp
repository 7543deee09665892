/*
 * Checks the records that describe a user's machines: daemons, their ports and tunnels, session
 * rows and the result of creating a crew. Daemon fields are mostly lenient and fall back, while
 * ports, tunnels and session rows fail when a required field is missing. Beyond reading, the tests
 * cover values computed from a record, namely the display name, version support for renaming
 * groups and the address a tunnel may open. Some records are also encoded and read back.
 */
#include "RelayTestSupport.h"
#include "support/TestMain.h"

#include <RelayClientCore/CrewCreateResult.h>
#include <RelayClientCore/DaemonPortsResponse.h>
#include <RelayClientCore/RelayDaemon.h>
#include <RelayClientCore/RemoteSessionRow.h>
#include <RelayClientCore/TunnelEntry.h>

#include <nlohmann/json.hpp>

namespace {

// Runs the given reader over the text and drops its result if an error was recorded. The text must
// be valid JSON of the kind parseJson accepts.
template <typename T>
std::optional<T> read(const QByteArray &text, std::optional<T> (*reader)(JsonReader &))
{
    const nlohmann::json value = parseJson(text);
    JsonReader r(value);
    auto out = reader(r);
    return r.ok() ? out : std::nullopt;
}

}  // namespace

class MachineRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void daemons_data();
    void daemons();
    void daemonList();
    void agentGroupRename_data();
    void agentGroupRename();
    void ports_data();
    void ports();
    void tunnels();
    void tunnelOpenURL_data();
    void tunnelOpenURL();
    void sessionRows();
    void crewResult();
};

void MachineRecordsTest::daemons_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("hasCapabilities");
    // Without a machine name the display name is built from the id.
    QTest::newRow("only id") << QByteArray(R"({"id":7})") << qint64(7) << QStringLiteral("Computer #7") << false << false;
    // An id given as text becomes 0 and does not fail the daemon, so callers cannot take a
    // successful read as proof of a usable id.
    QTest::newRow("id as text") << QByteArray(R"({"id":"7","machineName":"Studio","connected":true})") << qint64(0) << QStringLiteral("Studio") << true << false;
    QTest::newRow("connected as text") << QByteArray(R"({"id":3,"connected":"true"})") << qint64(3) << QStringLiteral("Computer #3") << false << false;
    // A name of nothing but white space counts as missing. The next row shows that any other name
    // is kept untrimmed.
    QTest::newRow("spaces name") << QByteArray("{\"id\":4,\"machineName\":\" \\t \"}") << qint64(4) << QStringLiteral("Computer #4") << false << false;
    QTest::newRow("leading space kept") << QByteArray(R"({"id":4,"machineName":" Air"})") << qint64(4) << QStringLiteral(" Air") << false << false;
    // The "yes" is not a boolean, and it costs the whole map, including the valid entry for a.
    QTest::newRow("bad capabilities") << QByteArray(R"({"id":5,"capabilities":{"a":true,"b":"yes"}})") << qint64(5) << QStringLiteral("Computer #5") << false << false;
    QTest::newRow("capabilities") << QByteArray(R"({"id":5,"capabilities":{"a":true,"b":false}})") << qint64(5) << QStringLiteral("Computer #5") << false << true;
}

void MachineRecordsTest::daemons()
{
    QFETCH(QByteArray, json);
    QFETCH(qint64, id);
    QFETCH(QString, displayName);
    QFETCH(bool, connected);
    QFETCH(bool, hasCapabilities);
    auto d = read<RelayDaemon>(json, readRelayDaemon);
    QVERIFY(d);
    QCOMPARE(d->id, id);
    QCOMPARE(d->displayName(), displayName);
    QCOMPARE(d->connected, connected);
    QVERIFY(!d->revoked);
    QCOMPARE(d->capabilities.has_value(), hasCapabilities);
    // Goes through text, not just the JSON object, so it also covers what is written. Rows with
    // bad input must round-trip in their repaired form, such as the id 0.
    auto back = parseJson(QByteArray::fromStdString(d->toJson().dump()));
    JsonReader r(back);
    QCOMPARE(*readRelayDaemon(r), *d);
}

void MachineRecordsTest::daemonList()
{
    QString error;
    auto list = JsonReader::readArray<RelayDaemon>(parseJson(R"([{"id":1},{"id":2,"revoked":true}])"), readRelayDaemon, &error);
    QVERIFY(list);
    QCOMPARE(list->size(), 2u);
    QVERIFY(list->at(1).revoked);
    QVERIFY(JsonReader::readArray<RelayDaemon>(parseJson("[]"), readRelayDaemon)->empty());
    QVERIFY(!JsonReader::readArray<RelayDaemon>(parseJson(R"({"id":1})"), readRelayDaemon, &error));
    // One element that is not an object fails the whole list, and the error gives its index,
    // counted from 0.
    QVERIFY(!JsonReader::readArray<RelayDaemon>(parseJson(R"([{"id":1},3])"), readRelayDaemon, &error));
    QCOMPARE(error, QStringLiteral("[1]: expected an object"));
}

// Support starts at 1.1.227. Pieces compare as numbers from the left, so 1.0.500 is too old
// despite its larger last piece.
void MachineRecordsTest::agentGroupRename_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("supported");
    QTest::newRow("none") << QString() << true;
    QTest::newRow("1.1.226") << QStringLiteral("1.1.226") << false;
    QTest::newRow("1.1.227") << QStringLiteral("1.1.227") << true;
    QTest::newRow("1.2.0") << QStringLiteral("1.2.0") << true;
    QTest::newRow("2.0.0") << QStringLiteral("2.0.0") << true;
    QTest::newRow("0.9.999") << QStringLiteral("0.9.999") << false;
    QTest::newRow("1.0.500") << QStringLiteral("1.0.500") << false;
    // Padded with a zero this would be 1.1.0 and too old. The expected true shows that a short
    // version is not treated that way.
    QTest::newRow("1.1") << QStringLiteral("1.1") << true;
    QTest::newRow("beta") << QStringLiteral("1.1.227-beta") << true;
    QTest::newRow("empty piece") << QStringLiteral("1..1.227") << true;
    // Plus signs do not change the outcome: the result is the same as for 1.1.226.
    QTest::newRow("signed") << QStringLiteral("+1.1.+226") << false;
}

void MachineRecordsTest::agentGroupRename()
{
    QFETCH(QString, version);
    QFETCH(bool, supported);
    RelayDaemon d;
    // A null string stands for a daemon that reports no version, which counts as supported.
    if (!version.isNull())
        d.daemonVersion = version;
    QCOMPARE(d.supportsAgentGroupRename(), supported);
}

void MachineRecordsTest::ports_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("ok");
    // The four required port fields without braces, so that rows can append optional ones.
    const QByteArray base = R"("port":3000,"process":"node","bindAddr":"127.0.0.1","reachable":true)";
    QTest::newRow("defaults") << R"({"lanIp":"10.0.0.2","ports":[{)" + base + "}]}" << true;
    QTest::newRow("discovered") << R"({"ports":[{)" + base + R"(,"origin":"discovered","listening":false,"pid":12}]})" << true;
    // An origin may be left out, but an unknown one fails the response and is not replaced by the
    // default.
    QTest::newRow("unknown origin") << R"({"ports":[{)" + base + R"(,"origin":"found"}]})" << false;
    QTest::newRow("no process") << QByteArray(R"({"ports":[{"port":1,"bindAddr":"x","reachable":true}]})") << false;
    // The same holds for listening: absent is fine, text is not.
    QTest::newRow("listening text") << R"({"ports":[{)" + base + R"(,"listening":"no"}]})" << false;
    QTest::newRow("no ports") << QByteArray(R"({"lanIp":"x"})") << false;
}

void MachineRecordsTest::ports()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, ok);
    auto r = read<DaemonPortsResponse>(json, readDaemonPortsResponse);
    QCOMPARE(r.has_value(), ok);
    if (!ok)
        return;
    const LocalServerPort &p = r->ports.first();
    QCOMPARE(p.id(), 3000);
    // The row is recognised by its JSON text, so a new passing row containing "discovered" must
    // also meet these checks.
    if (json.contains("discovered")) {
        QCOMPARE(p.origin, PortOrigin::Discovered);
        QVERIFY(!p.listening);
        QCOMPARE(*p.pid, 12);
        QVERIFY(!r->lanIp);
    } else {
        // Defaults for a port that gives neither origin nor listening. An absent pid is left out
        // when encoding.
        QCOMPARE(p.origin, PortOrigin::Pinned);
        QVERIFY(p.listening);
        QVERIFY(!p.pid);
        QVERIFY(!p.toJson().contains("pid"));
    }
}

void MachineRecordsTest::tunnels()
{
    auto t = read<TunnelEntry>(R"({"slug":"ab","url":"https://ab.example","authUrl":"https://ab.example/auth","expiresAt":"soon"})",
                               readTunnelEntry);
    QVERIFY(t);
    // Set only so that the encoding can be seen to leave them out. After reading back they are
    // absent again.
    t->daemonId = 3;
    t->localPort = 8080;
    const nlohmann::json encoded = t->toJson();
    QVERIFY(!encoded.contains("daemonId") && !encoded.contains("localPort"));
    JsonReader r(encoded);
    auto back = readTunnelEntry(r);
    QCOMPARE(back->expiresAt, t->expiresAt);
    QVERIFY(!back->daemonId && !back->localPort);
    // The slug alone is not enough, since url is required too.
    QVERIFY(!read<TunnelEntry>(R"({"slug":"ab"})", readTunnelEntry));
    QVERIFY(JsonReader::readArray<TunnelEntry>(parseJson("[]"), readTunnelEntry)->empty());
    QVERIFY(!JsonReader::readArray<TunnelEntry>(parseJson("{}"), readTunnelEntry));
}

// An empty opened means that no URL may be returned, and an empty authUrl means that the field is
// not set.
void MachineRecordsTest::tunnelOpenURL_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("authUrl");
    QTest::addColumn<QString>("opened");
    QTest::newRow("url") << QStringLiteral("https://t.example/x") << QString() << QStringLiteral("https://t.example/x");
    QTest::newRow("authUrl wins") << QStringLiteral("https://t.example/x") << QStringLiteral("http://t.example/auth") << QStringLiteral("http://t.example/auth");
    // Invalid twice over: a space in the host and a port above 65535.
    QTest::newRow("not a url") << QStringLiteral("http://exa mple.com:99999") << QString() << QString();
    // Only web addresses are opened: the text comes from the relay.
    QTest::newRow("file scheme") << QStringLiteral("file:///etc/passwd") << QString() << QString();
    QTest::newRow("custom scheme") << QStringLiteral("vorlix://do-something") << QString() << QString();
    // Three slashes leave the host empty, which is refused although the scheme is allowed.
    QTest::newRow("no host") << QStringLiteral("https:///path") << QString() << QString();
}

void MachineRecordsTest::tunnelOpenURL()
{
    QFETCH(QString, url);
    QFETCH(QString, authUrl);
    QFETCH(QString, opened);
    TunnelEntry t;
    t.slug = QStringLiteral("s");
    t.url = url;
    // A present but empty authUrl would take precedence over url and yield nothing, so it is left
    // unset here.
    if (!authUrl.isEmpty())
        t.authUrl = authUrl;
    const auto u = t.openURL();
    QCOMPARE(u.has_value(), !opened.isEmpty());
    if (u)
        QCOMPARE(u->toString(), opened);
}

void MachineRecordsTest::sessionRows()
{
    // A null role reads as absent, and the whole number 17 is accepted for a floating-point field.
    auto board = JsonReader::readArray<RemoteSessionRow>(
        parseJson(R"([{"paneId":"%1","project":"p","contextPct":0.4,"soloWindow":true,"role":null,"groupCreatedAt":17}])"),
        readRemoteSessionRow);
    QVERIFY(board);
    const RemoteSessionRow &row = board->front();
    QCOMPARE(*row.contextPct, 0.4);
    QVERIFY(!row.role);
    QCOMPARE(*row.groupCreatedAt, 17.0);
    // Both paneId and project are required. The last case has them, and fails only because
    // soloWindow is text.
    QVERIFY(!read<RemoteSessionRow>(R"({"paneId":"%1"})", readRemoteSessionRow));
    QVERIFY(!read<RemoteSessionRow>(R"({"project":"p"})", readRemoteSessionRow));
    QVERIFY(!read<RemoteSessionRow>(R"({"paneId":"%1","project":"p","soloWindow":"yes"})", readRemoteSessionRow));
}

void MachineRecordsTest::crewResult()
{
    // A refused creation is still a successful read: ok is false inside the record, with the
    // reason and the panes beside it.
    auto r = read<CrewCreateResult>(R"({"ok":false,"error":"busy","panes":["%1","%2"]})", readCrewCreateResult);
    QVERIFY(r);
    QVERIFY(!r->ok);
    QCOMPARE(*r->error, QStringLiteral("busy"));
    QCOMPARE(r->panes->size(), 2);
    // Without ok the outcome would be unknown, so a crewId alone does not read.
    QVERIFY(!read<CrewCreateResult>(R"({"crewId":"c"})", readCrewCreateResult));
}

VORLIX_TEST_MAIN_CORE(MachineRecordsTest)
#include "MachineRecordsTest.moc"
