/*
 * Checks how inbox threads, messages, decisions, replies and notifications are read from JSON,
 * above all how far one bad field reaches. Some fields are strict and fail the record that holds
 * them, others fall back to a default or become absent, and a nested payload, decision or answer
 * that fails is dropped while its message stays. Helpers parse a text and discard the result if
 * the reader reports an error. Tables drive the thread, message failure and decision cases, and
 * the other tests carry their JSON inline.
 */
#include "RelayTestSupport.h"
#include "support/TestMain.h"

#include <RelayClientCore/InboxMessage.h>
#include <RelayClientCore/InboxReplyResponse.h>
#include <RelayClientCore/InboxThread.h>
#include <RelayClientCore/NotificationsEnvelope.h>

#include <nlohmann/json.hpp>

namespace {

// Returns a message only if the reader ended without an error, even when the read itself produced
// a value. The error text is copied out before that decision, so a failing caller can inspect it.
std::optional<InboxMessage> message(const QByteArray &text, QString *error = nullptr)
{
    const nlohmann::json value = parseJson(text);
    JsonReader reader(value);
    auto m = readInboxMessage(reader);
    if (error)
        *error = reader.error();
    return reader.ok() ? m : std::nullopt;
}

std::optional<PlatformNotification> notification(const QByteArray &text)
{
    const nlohmann::json value = parseJson(text);
    JsonReader reader(value);
    auto n = readPlatformNotification(reader);
    return reader.ok() ? n : std::nullopt;
}

// The decision rows build on these two keys: "a" and "b" name an option, "z" does not.
const QByteArray kOptions = R"([{"k":"a","label":"Yes"},{"k":"b","label":"No","why":"risky"}])";

// Wraps the decision in a payload with a summary and a card, so a test can see whether those
// survive when the decision does not.
QByteArray decisionMessage(const QByteArray &decision)
{
    return R"({"id":1,"payload":{"summary":"s","card":"decision","decision":)" + decision + "}}";
}

}  // namespace

class InboxRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void threads_data();
    void threads();
    void messageFields();
    void messageFailures_data();
    void messageFailures();
    void payloadContainment();
    void decisions_data();
    void decisions();
    void answers();
    void replyResponse();
    void notifications();
    void notificationEnvelope();
    void filePayloadRoundTrip();
};

void InboxRecordsTest::threads_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("ok");
    // Has no braces, so that a row can append further fields, each starting with a comma, before
    // closing the object.
    const QByteArray base = R"("agentSlug":"ana","agentDisplay":"Ana","lastPreview":"hi","lastAtMs":5.5,"unreadCount":2)";
    QTest::newRow("minimal") << "{" + base + "}" << true;
    // Everything else required is present, so the missing lastPreview alone fails the thread.
    QTest::newRow("no lastPreview") << QByteArray(R"({"agentSlug":"a","agentDisplay":"A","lastAtMs":1,"unreadCount":0})") << false;
    // An optional field can still be strict: ended and paneId may be left out, but the wrong type
    // fails the whole thread.
    QTest::newRow("ended as text") << "{" + base + R"(,"ended":"true"})" << false;
    QTest::newRow("paneId number") << "{" + base + R"(,"paneId":4})" << false;
    QTest::newRow("unread fraction") << QByteArray(R"({"agentSlug":"a","agentDisplay":"A","lastPreview":"","lastAtMs":1,"unreadCount":1.5})") << false;
    // waitingCount is lenient instead. As text it reads as absent, and the decisionCount next to
    // it is still taken.
    QTest::newRow("waiting as text") << "{" + base + R"(,"waitingCount":"3","decisionCount":2})" << true;
    // An explicit null counts as absent, also for ended, which does not accept text.
    QTest::newRow("nulls") << "{" + base + R"(,"agentColor":null,"ended":null})" << true;
}

void InboxRecordsTest::threads()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, ok);
    const nlohmann::json value = parseJson(json);
    JsonReader reader(value);
    auto thread = readInboxThread(reader);
    QCOMPARE(reader.ok() && thread.has_value(), ok);
    if (!ok)
        return;
    // Only passing rows get here, and all of them are built on base, hence the fixed slug.
    QCOMPARE(thread->id(), QStringLiteral("ana"));
    QVERIFY(!thread->isEnded());
    // Holds for each passing row, because waitingCount is either left out or given as text.
    QVERIFY(!thread->waitingCount);
    if (json.contains("decisionCount"))
        QCOMPARE(*thread->decisionCount, 2);
}

void InboxRecordsTest::messageFields()
{
    // The id is the only field a message needs. The checks below pin the default or the absence of
    // the others.
    auto m = message(R"({"id":7})");
    QVERIFY(m);
    QCOMPARE(m->id, 7.0);
    QCOMPARE(m->body, QString());
    QCOMPARE(m->kind, InboxMessage::MessageKind::Message);
    QCOMPARE(m->direction, InboxMessage::Direction::In);
    QCOMPARE(m->createdAtMs, 0.0);
    QVERIFY(!m->isFailed && !m->title && !m->payload && !m->agentSlug && !m->answer);

    // Each field after the id has the wrong type or the wrong letter case, and the ones checked
    // below fall back to their defaults. The fraction in the id is kept.
    m = message(R"({"id":7.5,"body":3,"kind":"Report","direction":"OUT","isFailed":"yes","createdAtMs":"1"})");
    QVERIFY(m);
    QCOMPARE(m->id, 7.5);
    QCOMPARE(m->body, QString());
    QCOMPARE(m->kind, InboxMessage::MessageKind::Message);
    QCOMPARE(m->direction, InboxMessage::Direction::In);
    QVERIFY(!m->isFailed);

    // The same fields in their accepted form, to show that the defaults above came from the bad
    // values.
    m = message(R"({"id":8,"kind":"report","direction":"out","isFailed":true,"createdAtMs":12.5,"title":"T"})");
    QVERIFY(m);
    QCOMPARE(m->kind, InboxMessage::MessageKind::Report);
    QCOMPARE(m->direction, InboxMessage::Direction::Out);
    QVERIFY(m->isFailed);
    QCOMPARE(m->createdAtMs, 12.5);
    QCOMPARE(*m->title, QStringLiteral("T"));
}

// Here one wrong field costs the whole message. A title or agentSlug of the wrong type is refused,
// although both may be absent, while a body of the wrong type merely becomes empty.
void InboxRecordsTest::messageFailures_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("id text") << QByteArray(R"({"id":"7"})");
    QTest::newRow("no id") << QByteArray(R"({"body":"x"})");
    QTest::newRow("title number") << QByteArray(R"({"id":1,"title":3})");
    QTest::newRow("agentSlug bool") << QByteArray(R"({"id":1,"agentSlug":true})");
}

void InboxRecordsTest::messageFailures()
{
    QFETCH(QByteArray, json);
    QString error;
    QVERIFY(!message(json, &error));
    // A refusal must also leave an error text, not just an absent result.
    QVERIFY(!error.isEmpty());
}

void InboxRecordsTest::payloadContainment()
{
    // A strict payload field that fails drops the payload, not the message.
    auto m = message(R"({"id":1,"payload":{"summary":5}})");
    QVERIFY(m && !m->payload);
    m = message(R"({"id":1,"payload":{"sections":[{"heading":1}]}})");
    QVERIFY(m && !m->payload);

    // Lenient payload fields fall away on their own.
    m = message(R"({"id":1,"payload":{"summary":"s","re":"12","card":"nope",
        "facts":[{"label":"a","value":"1"},{"label":"b"}],
        "artifacts":[{"label":"x","ref":"r","kind":"weird","href":7}],
        "release":{"platform":"ios","version":"1"},"dedupKey":"k"}})");
    QVERIFY(m && m->payload);
    // Refers into m, so it must not be used once m is assigned again below.
    const auto &p = *m->payload;
    QCOMPARE(*p.summary, QStringLiteral("s"));
    // The re is text, the card is unknown, the second fact has no value and the release lacks
    // build and state. One incomplete fact is enough to drop the whole facts list.
    QVERIFY(!p.re && !p.card && !p.facts && !p.release);
    QVERIFY(p.artifacts);
    QCOMPARE(p.artifacts->size(), 1);
    // An unknown kind and a numeric href cost only those two fields, so the artifact itself stays
    // in the list.
    QVERIFY(!p.artifacts->first().kind && !p.artifacts->first().href);
    QCOMPARE(*p.dedupKey, QStringLiteral("k"));

    m = message(R"({"id":1,"payload":{"re":41,"card":"release","facts":[{"label":"a","value":"1","tone":"loud"},
        {"label":"b","value":"2","tone":"warn","link":"https://x"}],
        "release":{"platform":"ios","version":"1","build":"2","state":"live"}}})");
    // The unknown tone "loud" is dropped from its fact and the fact is kept, unlike the missing
    // value above, which cost the whole list.
    QVERIFY(m && m->payload);
    QCOMPARE(*m->payload->re, 41.0);
    QCOMPARE(*m->payload->card, InboxPayload::Card::Release);
    QCOMPARE(m->payload->facts->size(), 2);
    QVERIFY(!m->payload->facts->at(0).tone);
    QCOMPARE(*m->payload->facts->at(1).tone, InboxPayload::Tone::Warn);
    QCOMPARE(m->payload->release->state, QStringLiteral("live"));
}

// Rows for the rules a decision must meet: a question that is not blank, at least one option,
// distinct keys, labels that are not empty, a recommendation that names an option, and an answer
// that fits the state.
void InboxRecordsTest::decisions_data()
{
    QTest::addColumn<QByteArray>("decision");
    QTest::addColumn<bool>("valid");
    const QByteArray o = kOptions;
    QTest::newRow("open") << R"({"question":"Ship?","state":"open","recommended":"a","options":)" + o + "}" << true;
    // Spaces and a newline count as blank here. An option label is held to less: a single space
    // passes further down, and only the empty label is refused.
    QTest::newRow("blank question") << R"({"question":"  \n","state":"open","options":)" + o + "}" << false;
    QTest::newRow("no options") << QByteArray(R"({"question":"Q","state":"open"})") << false;
    QTest::newRow("empty options") << QByteArray(R"({"question":"Q","state":"open","options":[]})") << false;
    QTest::newRow("duplicate keys") << QByteArray(R"({"question":"Q","state":"open","options":[{"k":"a","label":"1"},{"k":"a","label":"2"}]})") << false;
    // "é" composed and decomposed are the same key.
    QTest::newRow("canonical duplicate") << QByteArray("{\"question\":\"Q\",\"state\":\"open\",\"options\":[{\"k\":\"\xC3\xA9\",\"label\":\"1\"},{\"k\":\"e\xCC\x81\",\"label\":\"2\"}]}") << false;
    // The recommendation and the option key spell the same letter in different forms and must
    // still match, so the lookup needs the same comparison as the duplicate check.
    QTest::newRow("canonical recommended") << QByteArray("{\"question\":\"Q\",\"state\":\"open\",\"recommended\":\"e\xCC\x81\",\"options\":[{\"k\":\"\xC3\xA9\",\"label\":\"1\"}]}") << true;
    // Keys are compared with case, so "a" and "A" are two options.
    QTest::newRow("case differs") << QByteArray(R"({"question":"Q","state":"open","options":[{"k":"a","label":"1"},{"k":"A","label":"2"}]})") << true;
    QTest::newRow("empty label") << QByteArray(R"({"question":"Q","state":"open","options":[{"k":"a","label":""}]})") << false;
    QTest::newRow("space label") << QByteArray(R"({"question":"Q","state":"open","options":[{"k":"a","label":" "}]})") << true;
    // One unreadable option fails the decision. It is not skipped, although the other option is
    // complete.
    QTest::newRow("option without label") << QByteArray(R"({"question":"Q","state":"open","options":[{"k":"a","label":"1"},{"k":"b"}]})") << false;
    // The why is lenient: a wrong type does not cost the option.
    QTest::newRow("option why number") << QByteArray(R"({"question":"Q","state":"open","options":[{"k":"a","label":"1","why":3}]})") << true;
    QTest::newRow("recommended unknown") << R"({"question":"Q","state":"open","recommended":"z","options":)" + o + "}" << false;
    // The answer would be valid for a decided question, so it is the open state that rules it out.
    QTest::newRow("open with answer") << R"({"question":"Q","state":"open","answer":{"k":"a","atMs":5},"options":)" + o + "}" << false;
    QTest::newRow("decided") << R"({"question":"Q","state":"decided","answer":{"k":"b","atMs":5,"device":"Mac"},"options":)" + o + "}" << true;
    // A time of 0 is refused just like a missing one, as the next row shows.
    QTest::newRow("decided atMs 0") << R"({"question":"Q","state":"decided","answer":{"k":"a","atMs":0},"options":)" + o + "}" << false;
    QTest::newRow("decided no atMs") << R"({"question":"Q","state":"decided","answer":{"k":"a"},"options":)" + o + "}" << false;
    QTest::newRow("decided unknown k") << R"({"question":"Q","state":"decided","answer":{"k":"z","atMs":5},"options":)" + o + "}" << false;
    QTest::newRow("decided no answer") << R"({"question":"Q","state":"decided","options":)" + o + "}" << false;
    // A withdrawn decision is not held to the answer rules: "z" names no option and there is no
    // atMs, yet it reads.
    QTest::newRow("withdrawn odd answer") << R"({"question":"Q","state":"withdrawn","answer":{"k":"z"},"withdrawnWhy":"gone","options":)" + o + "}" << true;
    QTest::newRow("unknown state") << R"({"question":"Q","state":"closed","options":)" + o + "}" << false;
    QTest::newRow("question number") << R"({"question":1,"state":"open","options":)" + o + "}" << false;
}

void InboxRecordsTest::decisions()
{
    QFETCH(QByteArray, decision);
    QFETCH(bool, valid);
    auto m = message(decisionMessage(decision));
    QVERIFY(m && m->payload);
    // The rest of the payload survives a decision that does not read.
    QCOMPARE(*m->payload->summary, QStringLiteral("s"));
    QCOMPARE(*m->payload->card, InboxPayload::Card::Decision);
    QCOMPARE(m->payload->decision.has_value(), valid);

    // Reads the decision a second time, now directly, because the message above reads without
    // exposing why its decision was dropped.
    const nlohmann::json value = parseJson(decision);
    JsonReader reader(value);
    auto d = readInboxDecision(reader);
    QCOMPARE(d.has_value(), valid);
    // Refusals differ in their error text. Those reported as "invalid decision" must be placed at
    // options, even when the broken rule concerns the question or the answer.
    if (!valid && reader.error().contains(QLatin1String("invalid decision")))
        QVERIFY(reader.error().startsWith(QStringLiteral("options: ")));
}

void InboxRecordsTest::answers()
{
    // States travel with hyphens. The camel-case spelling further down is not recognised and drops
    // the answer, though not the message.
    auto m = message(R"({"id":1,"direction":"out","answer":{"state":"waiting-on-you"}})");
    QVERIFY(m && m->answer);
    QCOMPARE(m->answer->state, InboxAnswer::State::WaitingOnYou);
    QVERIFY(m->answer->cardIds.isEmpty());
    m = message(R"({"id":1,"answer":{"state":"answered","cardIds":[3,4.5]}})");
    // Card ids are floating-point like message ids, so 4.5 is not rounded.
    QCOMPARE(m->answer->cardIds, (QList<double>{3, 4.5}));
    m = message(R"({"id":1,"answer":{"state":"waitingOnYou"}})");
    QVERIFY(m && !m->answer);
    // A list with a wrong element is emptied and the answer's state is kept.
    m = message(R"({"id":1,"answer":{"state":"seen","cardIds":["x"]}})");
    QVERIFY(m && m->answer && m->answer->cardIds.isEmpty());
    QCOMPARE(InboxAnswer::wireValue(InboxAnswer::State::NotDelivered), QStringLiteral("not-delivered"));
}

void InboxRecordsTest::replyResponse()
{
    nlohmann::json good = parseJson(R"({"message":{"id":3,"body":"ok"}})");
    JsonReader reader(good);
    auto r = readInboxReplyResponse(reader);
    QVERIFY(r && reader.ok());
    QCOMPARE(r->message.body, QStringLiteral("ok"));
    // A broken message is not contained here: an id given as text, no message at all and an array
    // in its place each fail the response.
    for (const QByteArray &text : {QByteArray(R"({"message":{"id":"3"}})"), QByteArray(R"({})"), QByteArray(R"({"message":[]})")}) {
        nlohmann::json bad = parseJson(text);
        JsonReader badReader(bad);
        // Either an absent result or a reader error counts as refusal. The read stands on the left
        // so that it has run before ok() is asked.
        QVERIFY(!readInboxReplyResponse(badReader) || !badReader.ok());
        QVERIFY(!badReader.error().isEmpty());
    }
}

void InboxRecordsTest::notifications()
{
    auto n = notification(R"({"id":"n1"})");
    QVERIFY(n);
    QCOMPARE(n->title, QString());
    QCOMPARE(n->kind, QStringLiteral("info"));
    QCOMPARE(n->createdAtMs, 0);
    QVERIFY(!n->read && !n->isFile() && !n->paneId && !n->paneLabel);

    // Wrong types give the same defaults as missing fields, and the notification still reads.
    n = notification(R"({"id":"n1","createdAtMs":"5","read":"true","kind":3})");
    QCOMPARE(n->createdAtMs, 0);
    QVERIFY(!n->read);
    QCOMPARE(n->kind, QStringLiteral("info"));

    // The size is missing, so this is no file, but the notification is kept as a plain one.
    n = notification(R"({"id":"n1","payload":{"token":"t","filename":"a.txt","mimeType":"text/plain"}})");
    QVERIFY(n && !n->isFile());

    // With all four file fields present it becomes a file, and the paneId is taken from the same
    // payload.
    n = notification(R"({"id":"n1","payload":{"token":"t","filename":"a.txt","size":4,"mimeType":"text/plain","paneId":"%1"}})");
    QVERIFY(n && n->isFile());
    QCOMPARE(n->file->size, 4);
    QCOMPARE(*n->paneId, QStringLiteral("%1"));
    QVERIFY(!n->paneLabel);

    // The label is proper text but is dropped together with the unusable paneId.
    n = notification(R"({"id":"n1","payload":{"paneId":5,"paneLabel":"build"}})");
    QVERIFY(n && !n->paneId && !n->paneLabel);

    // The id is the one strict field here, and it must be text.
    QVERIFY(!notification(R"({"title":"x"})"));
    QVERIFY(!notification(R"({"id":5})"));
}

void InboxRecordsTest::notificationEnvelope()
{
    nlohmann::json good = parseJson(R"({"notifications":[{"id":"a"},{"id":"b","read":true}]})");
    JsonReader reader(good);
    auto e = readNotificationsEnvelope(reader);
    QVERIFY(e);
    QCOMPARE(e->notifications.size(), 2);
    QVERIFY(e->notifications[1].read);
    // One bad entry fails the whole envelope, even after a good one, and so does a missing list.
    for (const QByteArray &text : {QByteArray(R"({"notifications":[{"id":"a"},{"title":"no id"}]})"), QByteArray(R"({})"),
                                  QByteArray(R"({"notifications":[1]})")}) {
        nlohmann::json bad = parseJson(text);
        JsonReader badReader(bad);
        QVERIFY(!readNotificationsEnvelope(badReader));
    }
}

void InboxRecordsTest::filePayloadRoundTrip()
{
    const FileNotificationPayload p{QStringLiteral("tok"), QStringLiteral("r\u00e9sum\u00e9.pdf"), 1234, QStringLiteral("application/pdf")};
    const QByteArray json = p.toJson();
    // Pins the exact bytes: keys in this order, and é as raw UTF-8, not as an escape. A default
    // nlohmann object would sort its keys and put filename first.
    QCOMPARE(json, QByteArray("{\"token\":\"tok\",\"filename\":\"r\xC3\xA9sum\xC3\xA9.pdf\",\"size\":1234,\"mimeType\":\"application/pdf\"}"));
    nlohmann::json value = parseJson(json);
    JsonReader reader(value);
    auto back = readFileNotificationPayload(reader);
    QVERIFY(back);
    QCOMPARE(*back, p);
    // Equal payloads must hash alike, or lookups in a QHash or QSet would miss them.
    QCOMPARE(qHash(*back), qHash(p));
}

VORLIX_TEST_MAIN_CORE(InboxRecordsTest)
#include "InboxRecordsTest.moc"
