/*
 * Reads tasks, task events and their envelopes from JSON text and checks how far each reader
 * forgives bad input. Inside a task or an event, missing or mistyped fields fall back to defaults
 * and the read succeeds; a broken envelope, such as one without its list or with incomplete meta,
 * fails as a whole. Further slots cover the values derived from a task, the id made for a task
 * that has none, and encoding followed by reading back. Each slot builds its own records, so their
 * order does not matter.
 */
#include "RelayTestSupport.h"
#include "support/TestMain.h"

#include <RelayClientCore/RelayTaskEventsEnvelope.h>
#include <RelayClientCore/RelayTasksEnvelope.h>

#include <nlohmann/json.hpp>

namespace {

// Debug builds assert that there is a task and that the reader reports no error. The fallback rows
// go through here too, so a mistyped field must not leave an error on the reader.
RelayTaskItem task(const QByteArray &text)
{
    const nlohmann::json value = parseJson(text);
    JsonReader reader(value);
    auto t = readRelayTaskItem(reader);
    Q_ASSERT(t && reader.ok());
    return *t;
}

}  // namespace

class TaskRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void enums();
    void taskFallbacks_data();
    void taskFallbacks();
    void derivedValues();
    void missingIdIsStable();
    void envelopes_data();
    void envelopes();
    void events();
    void encodeRoundTrip();
};

void TaskRecordsTest::enums()
{
    QCOMPARE(relayTaskStatusFromWire(QStringLiteral("in_progress")), RelayTaskStatus::InProgress);
    // The strict lookup returns nothing for a text it does not know, including one that differs in
    // case. The lenient ones below pick a default instead: New for a status, Work for a task type
    // and Note for an event type.
    QVERIFY(!relayTaskStatusFromWire(QStringLiteral("In_Progress")));
    QCOMPARE(relayTaskStatusLenient(QStringLiteral("done")), RelayTaskStatus::New);
    QCOMPARE(label(RelayTaskStatus::WorkerDone), QStringLiteral("Worker Done"));
    QCOMPARE(allRelayTaskStatuses().size(), 5);
    QCOMPARE(relayTaskTypeLenient(QStringLiteral("Demand")), RelayTaskType::Work);
    QCOMPARE(relayTaskTypeLenient(QString()), RelayTaskType::Work);
    QCOMPARE(relayTaskTypeLenient(QStringLiteral("demand")), RelayTaskType::Demand);
    QCOMPARE(relayTaskEventTypeLenient(QStringLiteral("status_change")), RelayTaskEventType::StatusChange);
    QCOMPARE(relayTaskEventTypeLenient(QStringLiteral("deleted")), RelayTaskEventType::Note);
}

void TaskRecordsTest::taskFallbacks_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("hasImages");
    QTest::newRow("empty") << QByteArray("{}") << QStringLiteral("(untitled)") << int(RelayTaskStatus::New) << false;
    QTest::newRow("unknown status") << QByteArray(R"({"id":"1","title":"T","status":"done"})") << QStringLiteral("T") << int(RelayTaskStatus::New) << false;
    QTest::newRow("status number") << QByteArray(R"({"id":"1","status":3})") << QStringLiteral("(untitled)") << int(RelayTaskStatus::New) << false;
    QTest::newRow("mistyped everything") << QByteArray(R"({"id":1,"title":2,"agentTeam":[],"createdAt":5,"rollup":"x","images":"a"})") << QStringLiteral("(untitled)") << int(RelayTaskStatus::New) << false;
    // One bad element discards the whole list; "/a.png" is not kept on its own.
    QTest::newRow("images with number") << QByteArray(R"({"id":"1","status":"verified","images":["/a.png",3]})") << QStringLiteral("(untitled)") << int(RelayTaskStatus::Verified) << false;
    QTest::newRow("images") << QByteArray(R"({"id":"1","status":"needs_fix","images":["/a.png","/b.png"]})") << QStringLiteral("(untitled)") << int(RelayTaskStatus::NeedsFix) << true;
}

void TaskRecordsTest::taskFallbacks()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, title);
    QFETCH(int, status);
    QFETCH(bool, hasImages);
    const RelayTaskItem t = task(json);
    QCOMPARE(t.title, title);
    QCOMPARE(int(t.status), status);
    QCOMPARE(t.images.has_value(), hasImages);
    // This holds for the rows with no id or a numeric one as well, because the reader makes up an
    // id for them.
    QVERIFY(!t.id.isEmpty());
    QVERIFY(!t.rollup);
}

void TaskRecordsTest::derivedValues()
{
    RelayTaskItem t = task(R"({"id":"a","priority":"high","parentId":"p","rollup":{"status":"verified"}})");
    QVERIFY(t.isHighPriority());
    QVERIFY(!t.isTopLevel());
    QVERIFY(!t.isDemand());
    // Having a rollup is what counts as having children, even though this one gives no counts and
    // both read as 0.
    QVERIFY(t.hasChildren());
    QCOMPARE(t.rollup->done, 0);
    QCOMPARE(t.rollup->total, 0);
    // The task has no status of its own and so reads as New; the rollup's verified takes
    // precedence.
    QCOMPARE(t.effectiveStatus(), RelayTaskStatus::Verified);

    t = task(R"({"id":"a","priority":"High","taskType":"DEMAND"})");
    QVERIFY(!t.isHighPriority());
    // An unknown type is not the same as a missing one. "DEMAND" is stored as Work, so the task is
    // no demand although it has no parent; without the key, as in the next task, the missing
    // parent makes it one.
    QCOMPARE(*t.taskType, RelayTaskType::Work);
    QVERIFY(!t.isDemand());
    t = task(R"({"id":"a"})");
    QVERIFY(!t.taskType);
    QVERIFY(t.isDemand());  // follows parentId
    // An explicit type wins over parentId, which would otherwise make this a child task. Rollup
    // fields fall back one by one: status "x" becomes New and total "3" becomes 0, while done
    // keeps its 2.
    t = task(R"({"id":"a","taskType":"demand","parentId":"p","rollup":{"status":"x","done":2,"total":"3"}})");
    QVERIFY(t.isDemand());
    QCOMPARE(t.rollup->status, RelayTaskStatus::New);
    QCOMPARE(t.rollup->done, 2);
    QCOMPARE(t.rollup->total, 0);
}

void TaskRecordsTest::missingIdIsStable()
{
    // A task without an id keeps one id from poll to poll, so the board can
    // keep its selection; different tasks get different ids.
    const RelayTaskItem a1 = task(R"({"title":"A","createdAt":"2026-01-01T00:00:00Z"})");
    // A second, separate read of the same text has to give the same id, so the id must come from
    // the content and not from a counter or a random source.
    const RelayTaskItem a2 = task(R"({"title":"A","createdAt":"2026-01-01T00:00:00Z"})");
    const RelayTaskItem b = task(R"({"title":"B","createdAt":"2026-01-01T00:00:00Z"})");
    QCOMPARE(a1.id, a2.id);
    QVERIFY(a1.id != b.id);
    // The length is that of a UUID written with hyphens and without braces, and its letters are
    // upper case.
    QCOMPARE(a1.id.size(), 36);
    QCOMPARE(a1.id, a1.id.toUpper());
    // The same task later in its life: everything that changes has changed.
    const RelayTaskItem later = task(R"({"title":"A","createdAt":"2026-01-01T00:00:00Z","status":"verified",)"
                                     R"("updatedAt":"2026-01-02T00:00:00Z","result":"done","note":"n","priority":"high",)"
                                     R"("rollup":{"status":"verified","done":2,"total":2},"workingPane":"%3","images":["/i.png"]})");
    // Status, result, note, priority, rollup, pane, images and update time must stay out of what
    // the id is derived from; title, team, parent and creation time must go into it.
    QCOMPARE(later.id, a1.id);
    // Different teams, parents or creation times are different tasks.
    for (const char *other : {R"({"title":"A","createdAt":"2026-01-01T00:00:00Z","agentTeam":"t2"})",
                              R"({"title":"A","createdAt":"2026-01-01T00:00:00Z","parentId":"p"})",
                              R"({"title":"A","createdAt":"2026-01-01T00:00:01Z"})"})
        QVERIFY(task(other).id != a1.id);
}

void TaskRecordsTest::envelopes_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("truncated");  // -1: no meta
    QTest::newRow("no meta") << QByteArray(R"({"tasks":[{"id":"1"}]})") << true << -1;
    QTest::newRow("null meta") << QByteArray(R"({"tasks":[],"meta":null})") << true << -1;
    QTest::newRow("truncated") << QByteArray(R"({"tasks":[],"meta":{"total":90,"limit":50,"truncated":true}})") << true << 1;
    // Meta is optional, but once present it must be complete and well typed, or the tasks are
    // refused along with it.
    QTest::newRow("meta lacks limit") << QByteArray(R"({"tasks":[],"meta":{"total":90,"truncated":true}})") << false << -1;
    QTest::newRow("meta wrong type") << QByteArray(R"({"tasks":[],"meta":{"total":90,"limit":50,"truncated":"yes"}})") << false << -1;
    QTest::newRow("no tasks") << QByteArray(R"({"meta":{"total":1,"limit":1,"truncated":false}})") << false << -1;
    QTest::newRow("task not object") << QByteArray(R"({"tasks":[{"id":"1"},"x"]})") << false << -1;
    // An entry that is an object is accepted however odd its fields are; the row above fails
    // because "x" is not an object at all.
    QTest::newRow("odd task object") << QByteArray(R"({"tasks":[{"id":[],"status":{}}]})") << true << -1;
}

void TaskRecordsTest::envelopes()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, ok);
    QFETCH(int, truncated);
    const nlohmann::json value = parseJson(json);
    JsonReader reader(value);
    auto e = readRelayTasksEnvelope(reader);
    // Success takes both a value and a reader without an error. A failed read must also leave an
    // error text, and the early return keeps the checks below from using an empty result.
    QCOMPARE(e.has_value() && reader.ok(), ok);
    if (!ok) {
        QVERIFY(!reader.error().isEmpty());
        return;
    }
    // The column's -1 stands for no meta, while 0 and 1 are the flag itself.
    QCOMPARE(e->meta.has_value(), truncated >= 0);
    if (e->meta)
        QCOMPARE(int(e->meta->truncated), truncated);
}

void TaskRecordsTest::events()
{
    const nlohmann::json value = parseJson(R"({"events":[{"id":"e1","taskId":"t","eventType":"dispatched","actor":"ana","body":"go","createdAt":"c"},
        {"id":"e2","type":"status_change"},{"eventType":"bogus"}]})");
    JsonReader reader(value);
    auto e = readRelayTaskEventsEnvelope(reader);
    QVERIFY(e && reader.ok());
    QCOMPARE(e->events.size(), 3);
    QCOMPARE(e->events[0].type, RelayTaskEventType::Dispatched);
    QCOMPARE(*e->events[0].actor, QStringLiteral("ana"));
    QCOMPARE(e->events[1].type, RelayTaskEventType::Note);  // "type" is not the wire key
    QCOMPARE(e->events[2].type, RelayTaskEventType::Note);
    // Like a task, an event without an id is given one.
    QVERIFY(!e->events[2].id.isEmpty());

    // A missing list or an entry that is not an object fails the envelope, whereas the unknown
    // event type above merely became Note.
    for (const QByteArray &bad : {QByteArray(R"({})"), QByteArray(R"({"events":[3]})")}) {
        const nlohmann::json badValue = parseJson(bad);
        JsonReader badReader(badValue);
        QVERIFY(!readRelayTaskEventsEnvelope(badReader));
    }
}

void TaskRecordsTest::encodeRoundTrip()
{
    // The empty priority is there so that the comparison below also covers a field that is present
    // but blank.
    const RelayTaskItem t = task(R"({"id":"a","title":"T","agentTeam":"core","status":"worker_done","priority":"",
        "taskType":"demand","createdAt":"c","updatedAt":"u","rollup":{"status":"in_progress","done":1,"total":2},
        "images":["/x.png"]})");
    const nlohmann::json encoded = t.toJson();
    // Fields the task does not have are left out, not written as null.
    QVERIFY(!encoded.contains("note"));
    QVERIFY(!encoded.contains("parentId"));
    QCOMPARE(QString::fromStdString(encoded["status"].get<std::string>()), QStringLiteral("worker_done"));
    JsonReader reader(encoded);
    QCOMPARE(*readRelayTaskItem(reader), t);

    RelayTaskEvent ev{QStringLiteral("e"), QStringLiteral("t"), RelayTaskEventType::StatusChange, std::nullopt,
                      QStringLiteral("b"), QStringLiteral("c")};
    const nlohmann::json evJson = ev.toJson();
    // The type has to be written under the key the reader looks for. Under "type" it would come
    // back as Note, as the second event in the events slot does, and the comparison below would
    // fail.
    QVERIFY(evJson.contains("eventType") && !evJson.contains("type") && !evJson.contains("actor"));
    JsonReader evReader(evJson);
    QCOMPARE(*readRelayTaskEvent(evReader), ev);
}

VORLIX_TEST_MAIN_CORE(TaskRecordsTest)
#include "TaskRecordsTest.moc"
