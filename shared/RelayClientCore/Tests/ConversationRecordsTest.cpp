/*
 * Feeds small JSON texts to the readers for content blocks, conversation turns and history frames,
 * and checks which faults are absorbed and which make a read fail. Faults stop at different
 * levels: an unknown block type still reads, one unreadable block empties its turn's list, and one
 * turn that is not an object fails the whole frame. Tool inputs are also checked for the number
 * types they keep and for how deep they may nest.
 */
#include "RelayTestSupport.h"
#include "support/TestMain.h"

#include <RelayClientCore/HistoryFrame.h>
#include <WireCore/JsonNestingError.h>

#include <nlohmann/json.hpp>
// Qt Test runs each private slot as a test and takes the rows for blocks() from blocks_data().
// Because Q_OBJECT is used in a .cpp, the .moc include at the end is required.
class ConversationRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void blocks_data();
    void blocks();
    void turns();
    void anyCodable();
    void anyCodableNestingIsBounded();
    void frames();
};

void ConversationRecordsTest::blocks_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("detail");  // the text, name, tool id, media type or type
    QTest::newRow("text") << QByteArray(R"({"type":"text","text":"hi"})") << int(ContentBlock::Kind::Text) << QStringLiteral("hi");
    // A missing text reads as an empty string and does not fail the block.
    QTest::newRow("text missing") << QByteArray(R"({"type":"text"})") << int(ContentBlock::Kind::Text) << QString();
    QTest::newRow("thinking") << QByteArray(R"({"type":"thinking","thinking":"hmm"})") << int(ContentBlock::Kind::Thinking) << QStringLiteral("hmm");
    QTest::newRow("tool use") << QByteArray(R"({"type":"tool_use","id":"t1","name":"Bash"})") << int(ContentBlock::Kind::ToolUse) << QStringLiteral("Bash");
    // The one content element has no text. The block still reads, and blocks() expects its content
    // to be absent.
    QTest::newRow("tool result") << QByteArray(R"({"type":"tool_result","tool_use_id":"t1","content":[{"type":"text"}]})") << int(ContentBlock::Kind::ToolResult) << QStringLiteral("t1");
    QTest::newRow("image") << QByteArray(R"({"type":"image","source":{"type":"base64","media_type":"image/png","data":"AA=="}})") << int(ContentBlock::Kind::Image) << QStringLiteral("image/png");
    QTest::newRow("image no source") << QByteArray(R"({"type":"image"})") << int(ContentBlock::Kind::Image) << QString();
    // Type names match by exact case, and a name that matches nothing is kept as it came.
    QTest::newRow("upper case") << QByteArray(R"({"type":"TEXT","text":"x"})") << int(ContentBlock::Kind::Unknown) << QStringLiteral("TEXT");
    QTest::newRow("no type") << QByteArray(R"({"text":"x"})") << int(ContentBlock::Kind::Unknown) << QStringLiteral("unknown");
}

void ConversationRecordsTest::blocks()
{
    QFETCH(QByteArray, json);
    QFETCH(int, kind);
    QFETCH(QString, detail);
    auto b = readContentBlock(parseJson(json));
    QVERIFY(b);
    QCOMPARE(int(b->kind), kind);
    // QCOMPARE leaves the function on a mismatch, so from here the actual kind equals the expected
    // one and selects the right field for detail.
    switch (b->kind) {
    case ContentBlock::Kind::Text:
    case ContentBlock::Kind::Thinking:
        QCOMPARE(b->text, detail);
        break;
    case ContentBlock::Kind::ToolUse:
        QCOMPARE(b->name, detail);
        QVERIFY(b->input.isEmpty());
        break;
    case ContentBlock::Kind::ToolResult:
        QCOMPARE(b->toolUseId, detail);
        QVERIFY(!b->content);
        break;
    case ContentBlock::Kind::Image:
        QCOMPARE(b->mediaType, detail);
        // An empty detail marks the row without a source, so data must be present exactly when a
        // media type is expected.
        QCOMPARE(b->data.has_value(), !detail.isEmpty());
        break;
    case ContentBlock::Kind::Unknown:
        QCOMPARE(b->type, detail);
        break;
    }
    QVERIFY(!readContentBlock(parseJson("[1]")));
}

void ConversationRecordsTest::turns()
{
    // Neither input has a turnId, so each read has to make one. 36 is the length of a UUID with
    // hyphens and no braces, and two reads of the same text must not share an id.
    auto a = readConversationTurn(parseJson("{}"));
    auto b = readConversationTurn(parseJson("{}"));
    QVERIFY(a && b);
    QCOMPARE(a->role, QStringLiteral("unknown"));
    QVERIFY(!a->timestamp);
    QVERIFY(a->blocks.isEmpty());
    QCOMPARE(a->turnId.size(), 36);
    QVERIFY(a->turnId != b->turnId);

    auto t = readConversationTurn(parseJson(R"({"turnId":"x","role":"assistant","timestamp":"t","blocks":[{"type":"text","text":"a"},{"type":"thinking"}]})"));
    QCOMPARE(t->blocks.size(), 2);
    // The 7 is not a block. The readable text block before it is lost too, but the turn itself
    // survives.
    t = readConversationTurn(parseJson(R"({"turnId":"x","blocks":[{"type":"text","text":"a"},7]})"));
    QVERIFY(t->blocks.isEmpty());
    QVERIFY(!readConversationTurn(parseJson("3")));
}

void ConversationRecordsTest::anyCodable()
{
    // The value of f is 2^64 - 1, too large for a signed 64-bit integer, so it is expected as a
    // Double while b stays an Int.
    auto b = readContentBlock(parseJson(R"({"type":"tool_use","input":{"a":true,"b":1,"c":1.5,"d":null,"e":[1,"x"],"f":18446744073709551615}})"));
    QVERIFY(b);
    const auto &in = b->input;
    QCOMPARE(in.value(QStringLiteral("a")).kind(), AnyCodable::Kind::Bool);
    QCOMPARE(*in.value(QStringLiteral("b")).toInt(), 1);
    QCOMPARE(*in.value(QStringLiteral("c")).toDouble(), 1.5);
    QCOMPARE(in.value(QStringLiteral("d")).kind(), AnyCodable::Kind::Null);
    const auto list = *in.value(QStringLiteral("e")).toArray();
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[0].kind(), AnyCodable::Kind::Int);
    QCOMPARE(*list[1].toText(), QStringLiteral("x"));
    QCOMPARE(in.value(QStringLiteral("f")).kind(), AnyCodable::Kind::Double);

    nlohmann::json encoded = nlohmann::json::object();
    for (auto it = in.cbegin(); it != in.cend(); ++it)
        encoded[it.key().toStdString()] = it.value().toJson();
    QVERIFY(encoded["b"] == nlohmann::json(1));
    // nlohmann compares 1 and 1.0 as equal, so the equality check alone would miss an integer that
    // came back as a float.
    QVERIFY(encoded["b"].is_number_integer());
    QVERIFY(encoded["c"].is_number_float());
    QVERIFY(encoded["d"].is_null());
    QVERIFY(encoded["e"] == parseJson(R"({"e":[1,"x"]})")["e"]);
}

void ConversationRecordsTest::anyCodableNestingIsBounded()
{
    // Builds n arrays inside one another: arrays(2) gives [[]].
    auto arrays = [](int n) { return QByteArray(n, '[') + QByteArray(n, ']'); };
    // 256 levels is the deepest value accepted, and it must survive the round trip unchanged.
    const nlohmann::json deepest = parseJson(arrays(256));
    QVERIFY(AnyCodable::fromJson(deepest).toJson() == deepest);
    // 257 pins the boundary at one level too many. 200000 is a depth at which unbounded recursion
    // could exhaust the stack, so the limit has to stop the descent itself.
    for (int n : {257, 200000}) {
        const QByteArray text = arrays(n);
        const nlohmann::json deep = nlohmann::json::parse(text.constBegin(), text.constEnd());
        QVERIFY_THROWS_EXCEPTION(JsonNestingError, AnyCodable::fromJson(deep));
    }

    // A tool input nested too deep is a block that does not read, and the turn
    // loses its block list as with any such block.
    const QByteArray deepInput = R"({"type":"tool_use","input":{"x":)" + arrays(300) + "}}";
    QVERIFY(!readContentBlock(parseJson(deepInput)));
    const auto turn = readConversationTurn(parseJson(R"({"turnId":"t","blocks":[)" + deepInput + "]}"));
    QVERIFY(turn && turn->blocks.isEmpty());
}

void ConversationRecordsTest::frames()
{
    // A frame counts as read only if the reader also ended without an error.
    auto read = [](const QByteArray &text) {
        const nlohmann::json value = parseJson(text);
        JsonReader r(value);
        auto f = readHistoryFrame(r);
        return r.ok() ? f : std::nullopt;
    };
    // An empty turn list is fine, but both type and turns must be there. In the last case {} would
    // read as a turn on its own, and the "x" beside it fails the whole frame.
    auto f = read(R"({"type":"conversation-history","turns":[]})");
    QVERIFY(f && f->turns.isEmpty());
    QVERIFY(!read(R"({"type":"conversation-history"})"));
    QVERIFY(!read(R"({"turns":[]})"));
    QVERIFY(!read(R"({"type":"conversation-history","turns":[{},"x"]})"));
}

VORLIX_TEST_MAIN_CORE(ConversationRecordsTest)
#include "ConversationRecordsTest.moc"
