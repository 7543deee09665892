/*
 * Feeds small JSON texts to the routing configuration reader and compares the record it returns
 * with expected values, then checks the built-in defaults, the encoding back to JSON and the enum
 * helpers. Reading is forgiving: a missing or mistyped scalar falls back to a default and the rest
 * is still read. The agents map is the strict part, since an entry that is not an object empties
 * the map and sets a flag. The slots share no state and can run in any order.
 */
#include "support/TestMain.h"

#include <RelayClientCore/RoutingAgentKind.h>
#include <RelayClientCore/RoutingConfig.h>

#include <nlohmann/json.hpp>

namespace {
// The text must be well-formed JSON, which the assertion checks in debug builds; wrongly typed
// fields pass through, because coping with them is the reader's job.
RoutingConfig config(const QByteArray &text)
{
    auto value = JsonReader::parse(text);
    Q_ASSERT(value);
    return readRoutingConfig(*value);
}
}  // namespace

class RoutingRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyConfig();
    void agents_data();
    void agents();
    void unreadableAgents();
    void defaultsAndEncoding();
    void enums();
};

void RoutingRecordsTest::emptyConfig()
{
    const RoutingConfig c = config("{}");
    QCOMPARE(c.project, QStringLiteral("*"));
    QCOMPARE(c.main, QStringLiteral("claude"));
    QVERIFY(c.agents.isEmpty());
    QCOMPARE(c.updatedAt, 0.0);
    // The flag is an optional, so this checks that it is absent, not that it is false.
    QVERIFY(!c.capabilityFitEnabled);
    QVERIFY(!c.agentsUnreadable);
    // Wrong types count as absent: "yes" does not become true, and the number 3 does not become
    // the project "3".
    const RoutingConfig odd = config(R"({"project":3,"main":null,"updatedAt":"x","capabilityFitEnabled":"yes"})");
    QCOMPARE(odd.project, QStringLiteral("*"));
    QCOMPARE(odd.main, QStringLiteral("claude"));
    QVERIFY(!odd.capabilityFitEnabled);
}

void RoutingRecordsTest::agents_data()
{
    QTest::addColumn<QByteArray>("agent");
    QTest::addColumn<qint64>("weight");
    QTest::addColumn<int>("difficulty");
    QTest::addColumn<bool>("enabled");
    // Weights have a floor but no ceiling at 100: -5 becomes 0, while 250 in a later row stays
    // 250. Text is not converted, so "40" also gives 0.
    QTest::newRow("negative weight") << QByteArray(R"({"weight":-5,"enabled":true})") << qint64(0) << int(RoutingDifficulty::Standard) << true;
    QTest::newRow("text weight") << QByteArray(R"({"weight":"40"})") << qint64(0) << int(RoutingDifficulty::Standard) << false;
    QTest::newRow("big weight") << QByteArray(R"({"weight":250,"maxDifficulty":"heavy"})") << qint64(250) << int(RoutingDifficulty::Heavy) << false;
    QTest::newRow("light") << QByteArray(R"({"maxDifficulty":"light","enabled":"true"})") << qint64(0) << int(RoutingDifficulty::Light) << false;
    QTest::newRow("label case") << QByteArray(R"({"maxDifficulty":"Heavy"})") << qint64(0) << int(RoutingDifficulty::Standard) << false;
    QTest::newRow("empty") << QByteArray("{}") << qint64(0) << int(RoutingDifficulty::Standard) << false;
}

void RoutingRecordsTest::agents()
{
    QFETCH(QByteArray, agent);
    QFETCH(qint64, weight);
    QFETCH(int, difficulty);
    QFETCH(bool, enabled);
    // The row's object is spliced in under "codex", giving for example
    // {"agents":{"codex":{"weight":-5,"enabled":true},"Mystery":{"weight":1}}}; the size of 2
    // shows that the unknown kind was not dropped.
    const RoutingConfig c = config(R"({"agents":{"codex":)" + agent + R"(,"Mystery":{"weight":1}}})");
    QCOMPARE(c.agents.size(), 2);
    const RoutingAgentConfig a = c.agents.value(QStringLiteral("codex"));
    QCOMPARE(a.weight, weight);
    QCOMPARE(int(a.maxDifficulty), difficulty);
    QCOMPARE(a.enabled, enabled);
    // An unknown kind is kept and written back unchanged.
    QVERIFY(c.toJson()["agents"].contains("Mystery"));
}

void RoutingRecordsTest::unreadableAgents()
{
    // One value that is not an object empties the map; the configuration is
    // marked so it is never stored over the relay's rules.
    const RoutingConfig c = config(R"({"project":"p","agents":{"claude":{"weight":5},"codex":7}})");
    // The well-formed claude entry is lost too. An empty map alone would look like a configuration
    // without agents, so the flag has to tell the two apart.
    QVERIFY(c.agents.isEmpty());
    QVERIFY(c.agentsUnreadable);
    QVERIFY(config(R"({"agents":[]})").agentsUnreadable);
    // A null counts as no agents given, and an empty object is a valid empty map; neither sets the
    // flag, unlike the array above.
    QVERIFY(!config(R"({"agents":null})").agentsUnreadable);
    QVERIFY(!config(R"({"agents":{}})").agentsUnreadable);
}

void RoutingRecordsTest::defaultsAndEncoding()
{
    const RoutingConfig d = RoutingConfig::defaults(RoutingConfig::globalProject);
    QCOMPARE(d.project, QStringLiteral("*"));
    QCOMPARE(d.agents.size(), 6);
    QCOMPARE(*d.capabilityFitEnabled, true);
    QStringList enabled;
    for (auto it = d.agents.cbegin(); it != d.agents.cend(); ++it)
        if (it->enabled)
            enabled << it.key();
    // The lists are compared in order, so the map has to yield claude before cursor.
    QCOMPARE(enabled, (QStringList{QStringLiteral("claude"), QStringLiteral("cursor")}));
    // Being disabled does not mean a weight of zero: agy is not in the enabled list above, yet
    // carries 25.
    QCOMPARE(d.agents.value(QStringLiteral("agy")).weight, 25);

    const nlohmann::json encoded = d.toJson();
    QCOMPARE(encoded["agents"]["claude"]["maxDifficulty"].get<std::string>(), std::string("heavy"));
    QCOMPARE(readRoutingConfig(encoded), d);

    // An unset flag is left out of the JSON altogether, so that a reader can tell it from an
    // explicit false.
    RoutingConfig reset{QStringLiteral("proj"), QStringLiteral("claude"), {}, 0, std::nullopt};
    QVERIFY(!reset.toJson().contains("capabilityFitEnabled"));
}

void RoutingRecordsTest::enums()
{
    QVERIFY(RoutingDifficulty::Light < RoutingDifficulty::Standard);
    QVERIFY(RoutingDifficulty::Standard < RoutingDifficulty::Heavy);
    // Empty text gives the middle level, as the miscased "Heavy" does in the agents rows.
    QCOMPARE(routingDifficultyLenient(QString()), RoutingDifficulty::Standard);
    QCOMPARE(label(RoutingAgentKind::Codebuddy), QStringLiteral("CodeBuddy"));
    QCOMPARE(label(RoutingAgentKind::Agy), QStringLiteral("AGY"));
    QVERIFY(!routingAgentKindFromWire(QStringLiteral("Claude")));
    QCOMPARE(allRoutingAgentKinds().size(), 6);
}

VORLIX_TEST_MAIN_CORE(RoutingRecordsTest)
#include "RoutingRecordsTest.moc"
