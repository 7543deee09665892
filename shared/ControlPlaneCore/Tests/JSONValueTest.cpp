// The JSON value of arguments and plain replies.

#include "support/TestMain.h"

#include <ControlPlaneCore/JSONValue.h>
#include <ControlPlaneCore/ReplyData.h>
#include <WireCore/JsonNestingError.h>

#include <nlohmann/json.hpp>

#include <QTest>

#include <cmath>
#include <limits>

// Covers both directions between JSONValue and nlohmann::json, and the comparison of values. The
// limits and refusals matter as much as the successes, because replies come from another process.
class JSONValueTest : public QObject {
    Q_OBJECT

private slots:
    // Containers nest at most 256 deep; deeper is a clear error, never a
    // recursion to the end of the stack.
    void nestingIsBounded_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("readable");
        // arrays(2) gives "[[]]": n containers, the innermost one empty.
        auto arrays = [](int n) { return QByteArray(n, '[') + QByteArray(n, ']'); };
        // objects(2) gives {"k":{"k":1}}: the number inside is no container, so the depth is again
        // n.
        auto objects = [](int n) { return QByteArray("{\"k\":").repeated(n) + "1" + QByteArray(n, '}'); };
        QTest::newRow("256 arrays") << arrays(256) << true;
        QTest::newRow("257 arrays") << arrays(257) << false;
        QTest::newRow("256 objects") << objects(256) << true;
        QTest::newRow("257 objects") << objects(257) << false;
        // Deep enough that one stack frame per level could exhaust the stack; the limit has to
        // stop the descent early.
        QTest::newRow("200000 arrays") << arrays(200000) << false;
    }
    void nestingIsBounded()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, readable);
        // The library's parser keeps its own stack on the heap and takes each of these depths, so
        // the refusal below comes from JSONValue.
        const nlohmann::json json = nlohmann::json::parse(text.constBegin(), text.constEnd());
        if (readable) {
            QVERIFY(JSONValue::fromJson(json).toJson() == json);
            return;
        }
        QVERIFY_THROWS_EXCEPTION(JsonNestingError, JSONValue::fromJson(json));
        try {
            // The reply decoder reports the same excess as a ControlPlaneError, with "protocol
            // error: data: " in front of the text.
            ReplyData<JSONValue>::decode(json);
            QFAIL("a reply nested too deep was read");
        } catch (const ControlPlaneError &error) {
            QCOMPARE(error.description(), QStringLiteral("protocol error: data: JSON nested deeper than 256 levels"));
        }
    }

    void decoding()
    {
        const auto v = JSONValue::fromJson(nlohmann::json::parse(R"([1,"a",null,[true],{},[],{"k":null}])"));
        const auto array = v.arrayValue().value();
        QCOMPARE(array.size(), size_t(7));
        QCOMPARE(array[0].numberValue(), std::optional<double>(1.0));
        QCOMPARE(array[1].stringValue(), std::optional<QString>(QStringLiteral("a")));
        QVERIFY(array[2].isNull());
        QCOMPARE(array[3].arrayValue()->at(0).boolValue(), std::optional<bool>(true));
        QVERIFY(array[4].objectValue()->empty());
        QVERIFY(array[5].arrayValue()->empty());
        // A null member is present, with the null value.
        QVERIFY(array[6][QStringLiteral("k")].has_value());
        QVERIFY(array[6][QStringLiteral("k")]->isNull());
        // An absent key gives an empty optional, unlike the null member above, which gives a
        // present value.
        QVERIFY(!array[6][QStringLiteral("missing")].has_value());
        // Looking up a key in a value that is not an object gives an empty optional as well and
        // does not throw.
        QVERIFY(!array[1][QStringLiteral("k")].has_value());
        // No accessor converts between cases.
        QVERIFY(!JSONValue(QStringLiteral("1")).numberValue());
        QVERIFY(!JSONValue(1).stringValue());
        // Zero is not false and, below, true is not 1: numbers and booleans stay apart in both
        // directions.
        QVERIFY(!JSONValue(0).boolValue());
        QVERIFY(!JSONValue(true).numberValue());
        // 2^53 + 1 becomes the nearest double.
        const auto big = JSONValue::fromJson(nlohmann::json::parse("9007199254740993"));
        // 9007199254740993 lies halfway between the doubles ending in 992 and 994; the tie goes to
        // the even one, 992.
        QCOMPARE(*big.numberValue(), 9007199254740992.0);
    }

    void encoding_data()
    {
        QTest::addColumn<double>("number");
        QTest::addColumn<QByteArray>("text");
        // Whole numbers are written without a fraction. The library would print the double 80.0 as
        // "80.0", so the value has to be handed over as an integer.
        QTest::newRow("80") << 80.0 << QByteArray("80");
        QTest::newRow("0.5") << 0.5 << QByteArray("0.5");
        QTest::newRow("-3") << -3.0 << QByteArray("-3");
        // 1e20 is beyond the 64-bit integers, which end near 1.8e19, so it stays a floating-point
        // number and is written with an exponent.
        QTest::newRow("1e20") << 1e20 << QByteArray("1e+20");
    }

    void encoding()
    {
        QFETCH(double, number);
        QFETCH(QByteArray, text);
        const std::string dumped = JSONValue(number).toJson().dump();
        QCOMPARE(QByteArray::fromStdString(dumped), text);
        QCOMPARE(nlohmann::json::parse(dumped).get<double>(), number);
    }

    void nonFiniteNumbersHaveNoJsonForm()
    {
        for (double d : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
            // The number sits in an array inside an object, so the error must come out through
            // both levels.
            JSONValue nested(JSONValue::Object{{QStringLiteral("a"), JSONValue::Array{JSONValue(d)}}});
            // The library would write such a number as null without complaint; the exception keeps
            // a changed value from being sent.
            QVERIFY_THROWS_EXCEPTION(JSONEncodingError, nested.toJson());
        }
    }

    void equality()
    {
        JSONValue::Object a{{QStringLiteral("x"), 1}, {QStringLiteral("y"), QStringLiteral("é")}};
        JSONValue::Object b;
        // Filled in the other order than a, with 1.0 in place of 1: neither the order of insertion
        // nor the way a number was given counts.
        b[QStringLiteral("y")] = QStringLiteral("e\u0301");  // canonically equivalent
        b[QStringLiteral("x")] = 1.0;
        QVERIFY(JSONValue(a) == JSONValue(b));
        // NaN differs from itself, as for plain doubles, so a value that contains one is not equal
        // to its own copy.
        QVERIFY(!(JSONValue(std::nan("")) == JSONValue(std::nan(""))));
        QVERIFY(JSONValue(0.0) == JSONValue(-0.0));
        QVERIFY(!(JSONValue(1) == JSONValue(true)));
        QVERIFY(!(JSONValue(1) == JSONValue(QStringLiteral("1"))));
        QVERIFY(JSONValue() == JSONValue(nullptr));
        QVERIFY(!(JSONValue(JSONValue::Array{1, 2}) == JSONValue(JSONValue::Array{2, 1})));
        // A plain literal must become a string; as a pointer it could also convert to a boolean.
        QVERIFY(JSONValue(QStringLiteral("t")) == JSONValue("t"));
    }
};

VORLIX_TEST_MAIN_CORE(JSONValueTest)
#include "JSONValueTest.moc"
