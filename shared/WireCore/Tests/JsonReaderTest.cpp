/*
 * Checks how JsonReader turns parsed JSON into typed fields and how it words its errors. The tests
 * feed small documents through parseObject, read them with a strict or lenient reader, and compare
 * the values, ok() and error(). The later tests aim at look-ups that depend on earlier reads:
 * fields asked for out of key order, and neighbouring records with the same keys but different
 * texts. Their expected values come from plain look-ups or from the source list, not from the
 * reader.
 */
#include "support/TestMain.h"

#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

struct Item {
    QString name;
    int64_t size = 0;
};

class JsonReaderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void integers_data();
    void integers();
    void nullIsAbsentAndTypesByMode();
    void listsStrictAndLenient();
    void rejectsNonObjectsAndBadText();
    void errorsNameTheirPath_data();
    void errorsNameTheirPath();
    void readsFieldsInAnyOrder_data();
    void readsFieldsInAnyOrder();
    void listRecordsReadTheirOwnTexts();
};

void JsonReaderTest::integers_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("value");
    QTest::newRow("plain") << QByteArray(R"({"n":42})") << true << qint64(42);
    // A float without a fraction counts as an integer, while 3.5 below is refused and not rounded.
    QTest::newRow("whole float") << QByteArray(R"({"n":3.0})") << true << qint64(3);
    QTest::newRow("fraction") << QByteArray(R"({"n":3.5})") << false << qint64(0);
    // One above INT32_MAX, and the next row is one below INT32_MIN, so both limits are tested at
    // their exact edge.
    QTest::newRow("above range") << QByteArray(R"({"n":2147483648})") << false << qint64(0);
    QTest::newRow("below range") << QByteArray(R"({"n":-2147483649})") << false << qint64(0);
    // This is 2^64 - 1. Cast to a signed 64-bit integer it would become -1, which lies inside the
    // allowed range, so it has to be refused before such a conversion.
    QTest::newRow("huge unsigned") << QByteArray(R"({"n":18446744073709551615})") << false << qint64(0);
    QTest::newRow("string") << QByteArray(R"({"n":"5"})") << false << qint64(0);
    QTest::newRow("missing") << QByteArray(R"({})") << false << qint64(0);
}

void JsonReaderTest::integers()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, ok);
    QFETCH(qint64, value);
    auto parsed = JsonReader::parseObject(json);
    QVERIFY(parsed);
    JsonReader reader(*parsed);
    const int64_t n = reader.requiredInt("n", INT32_MIN, INT32_MAX);
    QCOMPARE(reader.ok(), ok);
    if (ok)
        QCOMPARE(qint64(n), value);
    else
        QVERIFY(reader.error().startsWith(QStringLiteral("n: ")));
}

void JsonReaderTest::nullIsAbsentAndTypesByMode()
{
    auto parsed = JsonReader::parseObject(R"({"a":null,"b":7,"c":"x"})");
    QVERIFY(parsed);
    JsonReader strict(*parsed);
    QVERIFY(!strict.optionalString("a"));
    QVERIFY(strict.ok());
    // A wrong type returns nothing just as null does; only ok() tells the two apart. The order
    // matters: "a" is read first to show that null leaves the reader without an error.
    QVERIFY(!strict.optionalString("b"));
    QVERIFY(!strict.ok());
    QCOMPARE(strict.error(), QStringLiteral("b: expected a string"));

    JsonReader lenient(*parsed, JsonReader::Mode::Lenient);
    QVERIFY(!lenient.optionalString("b"));
    QCOMPARE(lenient.optionalString("c"), std::optional<QString>(QStringLiteral("x")));
    QVERIFY(lenient.ok());
    // Lenient mode forgives a wrong type in an optional field, but a required field that is null
    // still fails, and it is reported as missing.
    lenient.requiredString("a");
    QCOMPARE(lenient.error(), QStringLiteral("a: missing"));
}

void JsonReaderTest::listsStrictAndLenient()
{
    // Element 1 has a name of the wrong type and no size, and element 2 is not an object. Lenient
    // reading drops both and keeps "a" and "c"; strict reading refuses the list.
    auto parsed = JsonReader::parseObject(R"({"items":[{"name":"a","size":1},{"name":2},5,{"name":"c","size":3}]})");
    QVERIFY(parsed);
    const std::function<std::optional<Item>(JsonReader &)> read = [](JsonReader &r) -> std::optional<Item> {
        Item item{r.requiredString("name"), r.requiredInt("size", 0)};
        if (!r.ok())
            return std::nullopt;
        return item;
    };
    JsonReader lenient(*parsed, JsonReader::Mode::Lenient);
    auto items = lenient.optionalList<Item>("items", read);
    QVERIFY(items);
    QCOMPARE(items->size(), size_t(2));
    QCOMPARE(items->at(1).name, QStringLiteral("c"));

    JsonReader strict(*parsed);
    QVERIFY(!strict.optionalList<Item>("items", read));
    // The same element also lacks its size, which is read after the name, so the expected text
    // shows that the first error is the one kept.
    QCOMPARE(strict.error(), QStringLiteral("items[1].name: expected a string"));
}

void JsonReaderTest::rejectsNonObjectsAndBadText()
{
    QString error;
    QVERIFY(!JsonReader::parseObject("[1,2]", &error));
    QCOMPARE(error, QStringLiteral("expected a JSON object"));
    QVERIFY(!JsonReader::parseObject("{\"a\":", &error));
    QCOMPARE(error, QStringLiteral("not valid JSON"));
    // The byte 0xFF does not occur in valid UTF-8. Only the refusal is checked here, not its
    // wording.
    QVERIFY(!JsonReader::parseObject("{\"a\":\"\xff\"}", &error));
}

// Paths are spelled out only when an error is reported: through nested
// records, list elements and bare arrays they still name the whole way down.
void JsonReaderTest::errorsNameTheirPath_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");
    QTest::newRow("field of an element's record")
        << QByteArray(R"({"rows":[{"name":"a","size":1,"owner":{"id":"x"}},{"name":"b","size":2,"owner":{"id":3}}]})")
        << "data.rows[1].owner.id: expected a string";
    QTest::newRow("element not an object") << QByteArray(R"({"rows":[{"name":"a","size":1},7]})")
                                           << "data.rows[1]: expected an object";
    QTest::newRow("record not an object") << QByteArray(R"({"rows":[{"name":"a","size":1,"owner":[]}]})")
                                          << "data.rows[0].owner: expected an object";
    QTest::newRow("element read as invalid") << QByteArray(R"({"rows":[{"name":"a","size":-1}]})")
                                             << "data.rows[0]: invalid element";
}

void JsonReaderTest::errorsNameTheirPath()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    auto parsed = JsonReader::parseObject(json);
    QVERIFY(parsed);
    // A size below zero reads as an invalid element without an error of its own.
    const std::function<std::optional<Item>(JsonReader &)> read = [](JsonReader &r) -> std::optional<Item> {
        // No lower limit is passed, so a size of -1 gets through the reader without an error and
        // reaches the check at the end of this function.
        Item item{r.requiredString("name"), r.requiredInt("size")};
        if (const nlohmann::json *owner = r.optionalObject("owner")) {
            JsonReader child = r.nested(*owner, "owner");
            child.requiredString("id");
            // This also runs when the nested record read well. Element 0 of the first row has a
            // valid owner and the error is expected at element 1, so passing on an empty error
            // must leave the reader ok. A real error already carries its full path and is handed
            // on as it is.
            r.fail(child.error());
        }
        if (!r.ok() || item.size < 0)
            return std::nullopt;
        return item;
    };
    JsonReader reader(*parsed, JsonReader::Mode::Strict, QStringLiteral("data"));
    QVERIFY(!reader.optionalList<Item>("rows", read));
    QCOMPARE(reader.error(), error);

    // The same elements as a bare array.
    QString bare;
    QVERIFY(!JsonReader::readArray<Item>(parsed->at("rows"), read, &bare));
    // Cutting the nine characters of "data.rows" leaves the path from the index on, for example
    // "[1].owner.id: expected a string".
    QCOMPARE(bare, error.mid(qsizetype(strlen("data.rows"))));
}

// Reads in key order walk the object once; any order, repeats and absent keys
// read the same values as a plain look-up would.
void JsonReaderTest::readsFieldsInAnyOrder_data()
{
    QTest::addColumn<QStringList>("keys");
    QStringList ascending;
    // The two-digit padding keeps number order and key order the same; unpadded, "k10" would sort
    // before "k2".
    for (int i = 0; i < 16; ++i)
        ascending << QStringLiteral("k%1").arg(i, 2, 10, QLatin1Char('0'));
    QStringList descending(ascending.crbegin(), ascending.crend());
    QTest::newRow("key order") << ascending;
    QTest::newRow("reverse order") << descending;
    QTest::newRow("absent keys between, before and after")
        << QStringList{"a", "crew", "crewA", "crewAlert", "crewB", "k00", "k00a", "k03", "k07x", "k15", "null", "zeta", "zz"};
    // Here one key is the beginning of another, so a comparison that stopped at the shorter length
    // would take "crew" for "crewId".
    QTest::newRow("keys that prefix others")
        << QStringList{"crewAlertSummary", "crew", "crewId", "crewAlert", "crewAlertSummary", "crewId"};
    QTest::newRow("repeats") << QStringList{"k02", "k02", "k01", "k02", "k03", "k03"};
    QTest::newRow("long jumps") << QStringList{"k00", "k15", "k01", "zeta", "k14", "crew", "k13", "a"};
}

void JsonReaderTest::readsFieldsInAnyOrder()
{
    QFETCH(QStringList, keys);
    nlohmann::json object = {{"crew", 100}, {"crewAlert", 101}, {"crewAlertSummary", 102}, {"crewId", 103},
                             {"null", nullptr}, {"zeta", 104}};
    for (int i = 0; i < 16; ++i)
        object[QStringLiteral("k%1").arg(i, 2, 10, QLatin1Char('0')).toStdString()] = i;
    JsonReader reader(object);
    for (const QString &key : keys) {
        const std::string name = key.toStdString();
        const auto found = object.find(name);
        // A plain find() on the object gives the expected value. An absent key and a null one both
        // count as no value, for has() as well as for optionalInt().
        const std::optional<int64_t> expected =
            found == object.end() || found->is_null() ? std::nullopt : std::optional<int64_t>(found->get<int64_t>());
        QCOMPARE(reader.has(name.c_str()), expected.has_value());
        QCOMPARE(reader.optionalInt(name.c_str()), expected);
    }
    QVERIFY(reader.ok());
}

// The records of a list share a text their neighbour read under the same key;
// each still reads its own, whether it repeats, differs, or sits in a record
// nested in another, over more keys than the shared table has places.
void JsonReaderTest::listRecordsReadTheirOwnTexts()
{
    // Picked for neighbours that are easy to confuse: an equal pair, an empty text, a non-ASCII
    // one, and two texts of 300 characters that differ in the last character alone.
    const QStringList values{QStringLiteral("vorlix"), QStringLiteral("vorlix"), QStringLiteral("claude"),
                             QString(), QStringLiteral("ünïcödé ✓"), QStringLiteral("vorlix"),
                             QString(300, QLatin1Char('x')), QString(299, QLatin1Char('x')) + QLatin1Char('y')};
    std::vector<std::string> keys;
    for (int k = 0; k < 100; ++k)
        keys.push_back("key" + std::to_string(k));
    nlohmann::json list = nlohmann::json::array();
    for (qsizetype i = 0; i < values.size(); ++i) {
        nlohmann::json record = nlohmann::json::object();
        // Odd keys take the value one place further on, wrapping at the end. Record 0 gets values
        // 0 and 1, record 7 gets values 7 and 0, so the keys within a record do not all hold the
        // same text.
        for (size_t k = 0; k < keys.size(); ++k)
            record[keys[k]] = values.at((i + qsizetype(k) % 2) % values.size()).toStdString();
        // The inner record reuses the name "key0" and takes the values from the back: record 0
        // holds value 0 outside and value 7 inside.
        record["inner"] = {{"key0", values.at(values.size() - 1 - i).toStdString()}};
        list.push_back(record);
    }
    const nlohmann::json data = {{"records", list}};
    JsonReader reader(data);
    const nlohmann::json *records = reader.requiredArray("records");
    QVERIFY(records);
    for (qsizetype i = 0; i < values.size(); ++i) {
        JsonReader record = reader.nested(records->at(size_t(i)), "records", i);
        for (size_t k = 0; k < keys.size(); ++k)
            QCOMPARE(record.requiredString(keys[k].c_str()), values.at((i + qsizetype(k) % 2) % values.size()));
        JsonReader inner = record.nested(*record.requiredObject("inner"), "inner");
        QCOMPARE(inner.optionalString("key0"), values.at(values.size() - 1 - i));
        QVERIFY(record.ok() && inner.ok());
    }
}

VORLIX_TEST_MAIN_CORE(JsonReaderTest)
#include "JsonReaderTest.moc"
