/*
 * Drives a RelayClient against a scripted RelayPeer to check how a device enrols and how it asks
 * for its approval status. Three things can keep an enrolment off the wire: a retry deadline kept
 * in the defaults after a 429, a recent pending answer recorded per relay and device, and a flight
 * already running for the same relay, device and token. The deadline and the pending record
 * outlive a single client, so init() clears both before a test. The waiting rules are checked
 * directly with given times; the rest goes through HTTP replies set up on the peer.
 */
#include "support/TestMain.h"

#include "RelayTestSupport.h"

#include <RelayClientCore/EnrollmentFlights.h>
#include <RelayClientCore/EnrollmentPendingBackoff.h>
#include <RelayClientCore/EnrollmentRetryGate.h>
#include <RelayClientCore/FileRelayUserTokenStore.h>
#include <RelayClientCore/InMemoryRelayDeviceIDStore.h>
#include <RelayClientCore/InMemoryRelayUserTokenStore.h>
#include <RelayClientCore/RelayAuthTokenStore.h>
#include <RelayClientCore/RelayClient.h>

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>
#include <Platform/InMemoryMachineName.h>

#include <QFile>
#include <QSysInfo>

using Json = nlohmann::json;

namespace {
// Builds an answer for record(), which is steered by the status: pending adds to the streak,
// approved drops the entry. The token is filler that no assertion reads.
EnrollmentWireResult resultWith(const QString &status)
{
    EnrollmentWireResult r;
    r.approval.status = status;
    r.token = QStringLiteral("t");
    return r;
}

// A 429 leaves its deadline under this key. The tests read and write the value directly, so they
// take the key from EnrollmentRetryGate instead of repeating its text.
QString retryKey() { return QString::fromLatin1(EnrollmentRetryGate::defaultsKey); }
// Seconds since the epoch with a fraction, the same unit as the stored deadline, so
// rateLimitReply() can compare the two directly.
double nowSeconds() { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }
} // namespace

// Qt Test runs init() and cleanup() around each test function and each data row, so one
// rateLimitReply() row doesn't start with the deadline left by the row before it. The slots ending
// in _data supply the rows for the function of the same name.
class RelayEnrollmentTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void backoffWindow_data();
    void backoffWindow();
    void backoffRecord();
    void rateLimitReply_data();
    void rateLimitReply();
    void retryGate();
    void reuseRecentPending();
    void differentTokensSendTwoRequestsButShareBackoff();
    void joinersEachRecordTheirAnswer();
    void failedFlightIsForgotten();
    void tokenClientKeepsTheAccountTokenFile();
    void deviceStatus();
    void enrolmentNamesTheMachine_data();
    void enrolmentNamesTheMachine();

private:
    // Without a token the client uses the keychain credential, which takes its bearer from the
    // given store. With one, that token is sent, and an enrolment leaves the store alone.
    RelayClient client(std::shared_ptr<RelayUserTokenStore> store, std::optional<QString> token = std::nullopt) const;

    // Rebuilt by init(), so request counts start at zero and the routes of an earlier test are
    // gone. It must exist before client() is called, which reads the base URL from it.
    std::unique_ptr<RelayPeer> m_peer;
    // Shared by the clients of one test. The device ID is part of the backoff and flight keys, so
    // clients with different IDs would not meet on the same entry.
    std::shared_ptr<InMemoryRelayDeviceIDStore> m_device;
};

void RelayEnrollmentTest::init()
{
    m_peer = std::make_unique<RelayPeer>();
    // When this fails, Qt Test skips the test function, so no test runs against a base URL that
    // nothing serves.
    QVERIFY(m_peer->start());
    m_device = std::make_shared<InMemoryRelayDeviceIDStore>(QStringLiteral("dev-1"));
    // This record is shared by the whole process. The isEmpty() checks look past the current base
    // URL, so an entry left by another test would fail them.
    EnrollmentPendingBackoff::shared().reset();
    DesktopIsolation::defaults().remove(retryKey());
}

void RelayEnrollmentTest::cleanup()
{
    m_peer.reset();
    // A stored deadline can lie up to 86400 seconds ahead. Left in the defaults, it would make
    // later enrolments fail with 429 before they reach a peer.
    DesktopIsolation::defaults().remove(retryKey());
}

RelayClient RelayEnrollmentTest::client(std::shared_ptr<RelayUserTokenStore> store, std::optional<QString> token) const
{
    return RelayClient(m_peer->baseUrl(),
                       token ? RelayClient::Credential::withToken(*token) : RelayClient::Credential::keychain(),
                       nullptr, std::move(store), m_device);
}

void RelayEnrollmentTest::backoffWindow_data()
{
    QTest::addColumn<int>("streak");
    QTest::addColumn<double>("seconds");
    // The window is 30 seconds, doubled for each pending answer after the first: streak 2 gives 60
    // and streak 5 gives 30 * 16 = 480. Streak 6 would give 960 and is cut to 600.
    QTest::newRow("0") << 0 << 30.0;
    QTest::newRow("1") << 1 << 30.0;
    QTest::newRow("2") << 2 << 60.0;
    QTest::newRow("5") << 5 << 480.0;
    QTest::newRow("6") << 6 << 600.0;
    QTest::newRow("10") << 10 << 600.0;
    // Doubling an integer this many times would overflow, so the cap has to take hold long before
    // that.
    QTest::newRow("huge") << 1000000 << 600.0;
    // Streaks below 1 get the first window; following the doubling downwards would give 15 seconds
    // for 0.
    QTest::newRow("negative") << -3 << 30.0;
}

void RelayEnrollmentTest::backoffWindow()
{
    QFETCH(int, streak);
    QFETCH(double, seconds);
    QCOMPARE(EnrollmentPendingBackoff::window(streak), seconds);
}

void RelayEnrollmentTest::backoffRecord()
{
    EnrollmentPendingBackoff backoff;
    // The times are passed in, so the edges of the window can be hit exactly without waiting.
    const QDateTime t = QDateTime::fromSecsSinceEpoch(1000000, Qt::UTC);
    backoff.record(QStringLiteral("k"), resultWith(QStringLiteral("pending")), t);
    QVERIFY(backoff.recent(QStringLiteral("k"), t.addMSecs(29900)));
    // The end of the window is exclusive: after 29.9 seconds the answer is still recent, after
    // exactly 30 it is not.
    QVERIFY(!backoff.recent(QStringLiteral("k"), t.addSecs(30)));
    QVERIFY(!backoff.recent(QStringLiteral("other"), t));
    // The streak grows however old the previous entry is.
    backoff.record(QStringLiteral("k"), resultWith(QStringLiteral("pending")), t.addSecs(1000));
    // The second pending answer comes 1000 seconds after the first, well past the 30-second
    // window, and still counts up. Streak 2 gives 60 seconds from the new time, so the edge lies
    // at 1000 + 60 = 1060.
    QCOMPARE(backoff.entry(QStringLiteral("k"))->streak, 2);
    QVERIFY(backoff.recent(QStringLiteral("k"), t.addSecs(1059)));
    QVERIFY(!backoff.recent(QStringLiteral("k"), t.addSecs(1060)));
    backoff.record(QStringLiteral("k"), resultWith(QStringLiteral("approved")), t);
    // An approved answer removes the entry, even though the time given with it is earlier than
    // that of the entry. The next pending answer therefore starts again at 1 and not at 3.
    QVERIFY(!backoff.entry(QStringLiteral("k")));
    backoff.record(QStringLiteral("k"), resultWith(QStringLiteral("pending")), t);
    QCOMPARE(backoff.entry(QStringLiteral("k"))->streak, 1);
    backoff.reset();
    QVERIFY(backoff.isEmpty());
}

void RelayEnrollmentTest::rateLimitReply_data()
{
    QTest::addColumn<QByteArray>("retryAfter");  // empty: no header
    QTest::addColumn<QByteArray>("body");
    // "shown" is the wait named in the error text, "stored" the distance of the saved deadline.
    // They differ when the wait is 0: the deadline is still set 1 second ahead.
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("stored");
    QTest::newRow("header") << QByteArray("120") << QByteArray("{}") << 120 << 120;
    QTest::newRow("header zero") << QByteArray("0") << QByteArray("{}") << 0 << 1;
    // A Retry-After in date form is not turned into seconds. The body's retry_after_seconds comes
    // next, and 60 applies when neither gives a usable number.
    QTest::newRow("date header, body value") << QByteArray("Wed, 21 Oct 2015 07:28:00 GMT")
                                             << QByteArray(R"({"retry_after_seconds":45})") << 45 << 45;
    QTest::newRow("neither") << QByteArray() << QByteArray("slow down") << 60 << 60;
    // The body value has to be a whole number: 4.5 is not rounded but treated as absent, which
    // gives 60.
    QTest::newRow("fractional body value") << QByteArray() << QByteArray(R"({"retry_after_seconds":4.5})") << 60
                                           << 60;
    // Too long for a 64-bit integer, yet it ends at the ceiling of 86400 and not at the default of
    // 60.
    QTest::newRow("huge header is clamped") << QByteArray("99999999999999999999999") << QByteArray("{}") << 86400
                                            << 86400;
    // 1e300 is parsed as a floating-point number, so despite the row's name it goes the way of 4.5
    // and gives the default of 60, not the ceiling.
    QTest::newRow("huge body value is clamped") << QByteArray() << QByteArray(R"({"retry_after_seconds":1e300})")
                                                << 60 << 60;
    // The largest unsigned 64-bit value is a whole number that a signed one can't hold. It must
    // reach the ceiling; wrapped to -1 it would end as a wait of 0.
    QTest::newRow("huge integer body value is clamped")
        << QByteArray() << QByteArray(R"({"retry_after_seconds":18446744073709551615})") << 86400 << 86400;
    // A negative wait counts as 0, so the results match the "header zero" row.
    QTest::newRow("negative header") << QByteArray("-5") << QByteArray("{}") << 0 << 1;
}

void RelayEnrollmentTest::rateLimitReply()
{
    QFETCH(QByteArray, retryAfter);
    QFETCH(QByteArray, body);
    QFETCH(int, shown);
    QFETCH(int, stored);
    RelayPeerReply reply = RelayPeerReply::jsonText(429, body);
    if (!retryAfter.isEmpty())
        reply.withHeader("Retry-After", retryAfter);
    m_peer->on("POST", "/api/devices/enroll", reply);
    auto store = std::make_shared<InMemoryRelayUserTokenStore>();
    // Taken before the call to bracket the deadline: it has to lie between this moment and the
    // present, both moved on by the stored wait, with one second of slack at either end.
    const double before = nowSeconds();
    const auto outcome = runTask(client(store).enrollCurrentDevice(false, QDateTime::currentDateTimeUtc()));
    const auto error = outcome.errorAs<RelayError>();
    QVERIFY(error);
    QCOMPARE(error->status(), 429);
    QCOMPARE(error->message(), QStringLiteral("rate_limited; retry after %1 seconds").arg(shown));
    const double deadline = DesktopIsolation::defaults().value(retryKey()).toDouble();
    QVERIFY(deadline >= before + stored - 1);
    QVERIFY(deadline <= nowSeconds() + stored + 1);

    // While the deadline lies ahead nothing is sent.
    const auto again = runTask(client(store).enrollCurrentDevice(false, QDateTime::currentDateTimeUtc()));
    // This 429 is made by the client from the saved deadline. The text is compared by its start
    // because the remaining seconds depend on the time passed, and the count of 1 proves that no
    // second request went out.
    QVERIFY(again.errorAs<RelayError>());
    QCOMPARE(again.errorAs<RelayError>()->status(), 429);
    QVERIFY(again.errorAs<RelayError>()->message().startsWith(QStringLiteral("rate_limited; retry after ")));
    QCOMPARE(m_peer->count("POST", "/api/devices/enroll"), 1);
    QVERIFY(!store->read());
    // A rate limit is not a pending answer, so it neither stores a token nor starts a streak.
    QVERIFY(EnrollmentPendingBackoff::shared().isEmpty());
}

void RelayEnrollmentTest::retryGate()
{
    UserDefaults &defaults = DesktopIsolation::defaults();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const double nowS = double(now.toMSecsSinceEpoch()) / 1000.0;
    QVERIFY(!EnrollmentRetryGate::remainingSeconds(now));
    defaults.setValue(retryKey(), nowS + 0.2);
    // Fractions round up, 0.2 to 1 and 90.5 to 91, so a caller that waits the reported time does
    // not come back before the deadline.
    QCOMPARE(EnrollmentRetryGate::remainingSeconds(now), std::optional<int64_t>(1));
    defaults.setValue(retryKey(), nowS + 90.5);
    QCOMPARE(EnrollmentRetryGate::remainingSeconds(now), std::optional<int64_t>(91));
    defaults.setValue(retryKey(), 1e300);
    // The limit has to apply while the value is still a double, since converting 1e300 to int64_t
    // is undefined.
    QCOMPARE(EnrollmentRetryGate::remainingSeconds(now), std::optional<int64_t>(EnrollmentRetryGate::maxWaitSeconds));
    defaults.setValue(retryKey(), nowS - 1);
    QVERIFY(!EnrollmentRetryGate::remainingSeconds(now));
    // Asking about a deadline that has passed also deletes it, so remainingSeconds() changes the
    // defaults and is not a pure query.
    QVERIFY(!defaults.contains(retryKey()));
    defaults.setValue(retryKey(), QStringLiteral("garbage"));
    // Text that is not a number counts as no deadline, so a damaged setting does not block
    // enrolment.
    QVERIFY(!EnrollmentRetryGate::remainingSeconds(now));
}

void RelayEnrollmentTest::reuseRecentPending()
{
    const QString token = makeToken({{"user_id", 3}});
    m_peer->on("POST", "/api/devices/enroll",
               RelayPeerReply::json(200, {{"status", "pending"}, {"requestId", "r9"}, {"pairingMode", "phone_qr"},
                                          {"deniedUntil", nullptr}, {"token", token.toStdString()}}));
    auto store = std::make_shared<InMemoryRelayUserTokenStore>();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The first argument allows a recent pending answer to be reused. Nothing is recorded yet, so
    // even with true a request goes out, and its answer is recorded.
    const auto first = runTask(client(store).enrollCurrentDevice(true, now));
    QVERIFY(!first.error);
    QCOMPARE(first.value->status, QStringLiteral("pending"));
    QCOMPARE(first.value->requestId, std::optional<QString>(QStringLiteral("r9")));
    QCOMPARE(first.value->pairingMode, std::optional<QString>(QStringLiteral("phone_qr")));
    QVERIFY(!first.value->deniedUntil);
    QCOMPARE(store->read(), std::optional(token));

    // The store is emptied so that a write by the next call would show up.
    store->clear();
    // Ten seconds later is still inside the 30-second window of streak 1, so the recorded answer
    // comes back and the peer's count stays at 1.
    const auto reused = runTask(client(store).enrollCurrentDevice(true, now.addSecs(10)));
    QCOMPARE(reused.value, first.value);
    QCOMPARE(m_peer->count("POST", "/api/devices/enroll"), 1);
    QVERIFY(!store->read());  // a reused answer stores nothing

    // At the same moment, false passes over the recorded answer and asks the relay. The new
    // pending reply raises the streak to 2.
    const auto asked = runTask(client(store).enrollCurrentDevice(false, now.addSecs(10)));
    QVERIFY(!asked.error);
    QCOMPARE(m_peer->count("POST", "/api/devices/enroll"), 2);
    // The backoff key is the base URL, "|" and the device ID. The token is not part of it, so a
    // changed token does not restart the streak.
    const QString backoffKey = m_peer->baseUrl().toString(QUrl::FullyEncoded) + "|dev-1";
    QCOMPARE(EnrollmentPendingBackoff::shared().entry(backoffKey)->streak, 2);
}

void RelayEnrollmentTest::differentTokensSendTwoRequestsButShareBackoff()
{
    // Held replies keep both requests open together. With an immediate answer the first flight
    // could be over before the second is counted.
    m_peer->hold("POST", "/api/devices/enroll");
    auto storeA = std::make_shared<InMemoryRelayUserTokenStore>(makeToken({{"user_id", 1}}));
    auto storeB = std::make_shared<InMemoryRelayUserTokenStore>(makeToken({{"user_id", 2}}));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The client is a temporary that is gone after this statement while the task runs on, so the
    // call can't rely on the client object staying alive.
    auto a = startTask(client(storeA).enrollCurrentDevice(false, now));
    auto b = startTask(client(storeB).enrollCurrentDevice(false, now));
    QVERIFY(m_peer->waitForHeld(2));
    // The token is part of the flight key, so users 1 and 2 get a flight each and don't share an
    // answer.
    QCOMPARE(EnrollmentFlights::inFlight(), 2);
    for (RelayPeerExchange *held : m_peer->heldExchanges())
        held->reply(RelayPeerReply::json(200, {{"status", "pending"}, {"token", "x"}}));
    QVERIFY(waitForTask(a) && waitForTask(b));
    QVERIFY(!a->error && !b->error);
    const QString backoffKey = m_peer->baseUrl().toString(QUrl::FullyEncoded) + "|dev-1";
    // Both answers land under the one key for this relay and device: the first gives streak 1, the
    // second 2, although both calls were given the same time.
    QCOMPARE(EnrollmentPendingBackoff::shared().entry(backoffKey)->streak, 2);
    QCOMPARE(storeA->read(), std::optional<QString>(QStringLiteral("x")));
    QCOMPARE(storeB->read(), std::optional<QString>(QStringLiteral("x")));
}

void RelayEnrollmentTest::joinersEachRecordTheirAnswer()
{
    m_peer->hold("POST", "/api/devices/enroll");
    auto store = std::make_shared<InMemoryRelayUserTokenStore>();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto a = startTask(client(store).enrollCurrentDevice(false, now));
    auto b = startTask(client(store).enrollCurrentDevice(false, now));
    // The last part of a flight key is the token. The store is empty, so the key ends in "|", and
    // both calls arrive at the same one.
    const QString flightKey = m_peer->baseUrl().toString(QUrl::FullyEncoded) + "|dev-1|";
    // The reply must wait until both calls are on the flight. Answered sooner, the flight could
    // end before the second call joins, which would then send a request of its own.
    QVERIFY(RelayPeer::waitUntil([&] { return EnrollmentFlights::participants(flightKey) == 2; }, 10000));
    QVERIFY(m_peer->waitForHeld(1));
    m_peer->heldExchanges().first()->reply(RelayPeerReply::json(200, {{"status", "pending"}, {"token", "x"}}));
    QVERIFY(waitForTask(a) && waitForTask(b));
    QCOMPARE(a->value, b->value);
    QCOMPARE(m_peer->count("POST", "/api/devices/enroll"), 1);
    const QString backoffKey = m_peer->baseUrl().toString(QUrl::FullyEncoded) + "|dev-1";
    // One request but two records: each participant enters the shared answer for itself, so the
    // streak is 2 and not 1.
    QCOMPARE(EnrollmentPendingBackoff::shared().entry(backoffKey)->streak, 2);
}

// A flight that ends in an error must leave the table, or the next call with the same key would
// join it and get the old failure.
void RelayEnrollmentTest::failedFlightIsForgotten()
{
    // The replies are given out in order, one per request. The first is a 200 without a status,
    // which can't be decoded and must not count as a pending answer.
    m_peer->onSequence("POST", "/api/devices/enroll",
                       {RelayPeerReply::json(200, {{"token", "no status"}}),
                        RelayPeerReply::json(200, {{"status", "approved"}, {"token", "x"}})});
    auto store = std::make_shared<InMemoryRelayUserTokenStore>();
    const auto broken = runTask(client(store).enrollCurrentDevice(false, QDateTime::currentDateTimeUtc()));
    QVERIFY(broken.errorAs<RelayDecodingError>());
    QCOMPARE(EnrollmentFlights::inFlight(), 0);
    QVERIFY(EnrollmentPendingBackoff::shared().isEmpty());
    const auto fine = runTask(client(store).enrollCurrentDevice(false, QDateTime::currentDateTimeUtc()));
    QCOMPARE(fine.value->status, QStringLiteral("approved"));
    QCOMPARE(m_peer->count("POST", "/api/devices/enroll"), 2);
}

void RelayEnrollmentTest::tokenClientKeepsTheAccountTokenFile()
{
    // Both tokens name user 5 and differ in "who", so a comparison tells which of them is stored.
    const QString account = makeToken({{"user_id", 5}, {"who", "account"}});
    const QString issued = makeToken({{"user_id", 5}, {"who", "device"}});
    RelayAuthTokenStore::save(account);
    QCOMPARE(RelayAuthTokenStore::read(), std::optional(account));
    m_peer->on("POST", "/api/devices/enroll",
               RelayPeerReply::json(200, {{"status", "approved"}, {"token", issued.toStdString()}}));
    // This store and RelayAuthTokenStore work on the same saved token: what an enrolment writes
    // through one is read back below through the other.
    auto file = std::make_shared<FileRelayUserTokenStore>();

    const auto viaDaemon = runTask(client(file, QStringLiteral("daemon-token")).enrollCurrentDevice(false, QDateTime::currentDateTimeUtc()));
    QVERIFY(!viaDaemon.error);
    QCOMPARE(m_peer->requests().last().header("Authorization"), QByteArray("Bearer daemon-token"));
    // The bearer was handed to the client and did not come from the store, so the issued token
    // must not overwrite the account's.
    QCOMPARE(RelayAuthTokenStore::read(), std::optional(account));

    const auto viaAccount = runTask(client(file).enrollCurrentDevice(false, QDateTime::currentDateTimeUtc()));
    QVERIFY(!viaAccount.error);
    // Here the bearer came from the store itself, so the issued token takes its place.
    QCOMPARE(RelayAuthTokenStore::read(), std::optional(issued));
    // Neither init() nor cleanup() touches this saved token, so the test has to remove it.
    RelayAuthTokenStore::clear();
}

void RelayEnrollmentTest::deviceStatus()
{
    auto store = std::make_shared<InMemoryRelayUserTokenStore>(QStringLiteral("tok"));
    // One reply for each of the four status calls below, so their order must match this list.
    m_peer->onSequence("GET", "/api/devices/status",
                       {RelayPeerReply::json(200, {{"fingerprint", "f"}}),
                        RelayPeerReply::json(200, {{"status", "approved"}, {"requestId", "ignored"},
                                                   {"pairingMode", "ignored"}}),
                        RelayPeerReply::json(200, {{"status", "denied"}, {"fingerprint", "f"}, {"deniedUntil", 99},
                                                   {"approverReadiness", "ready"}, {"expiresAt", 100}}),
                        RelayPeerReply::json(403, {{"error", "device_not_approved"}})});
    RelayClient c = client(store);
    QVERIFY(runTask(c.currentDeviceApproval()).errorAs<RelayDecodingError>());
    const auto bare = runTask(c.currentDeviceApproval());
    // Only the status is set here. Equality therefore proves that requestId and pairingMode, which
    // an enrolment answer does carry over, are dropped from a status reply.
    RelayDeviceApproval expected;
    expected.status = QStringLiteral("approved");
    QCOMPARE(bare.value, std::optional(expected));
    const auto full = runTask(c.currentDeviceApproval());
    QCOMPARE(full.value->deniedUntil, std::optional<int64_t>(99));
    QCOMPARE(full.value->expiresAt, std::optional<int64_t>(100));
    QCOMPARE(full.value->approverReadiness, std::optional<QString>(QStringLiteral("ready")));
    // Sent once: a refusal is not re-enrolled.
    const auto refused = runTask(c.currentDeviceApproval()).errorAs<RelayError>();
    QVERIFY(refused);
    QCOMPARE(refused->status(), 403);
    QCOMPARE(m_peer->count("POST", "/api/devices/enroll"), 0);
    QCOMPARE(m_peer->requests().first().header("Authorization"), QByteArray("Bearer tok"));
}

void RelayEnrollmentTest::enrolmentNamesTheMachine_data()
{
    // The expected fallback has two steps: the system's host name, and "Mac" when that is empty.
    const QString host = QSysInfo::machineHostName().isEmpty() ? QStringLiteral("Mac") : QSysInfo::machineHostName();
    QTest::addColumn<QString>("pretty");  // "-": none
    QTest::addColumn<QString>("sent");
    // The apostrophe is U+2019, so this row also checks that a non-ASCII name survives the JSON
    // body.
    const QString named = QStringLiteral("Ana\u2019s Laptop");
    QTest::newRow("the name its user gave it") << named << named;
    QTest::newRow("none: the host name") << QStringLiteral("-") << host;
    // A name that is present but empty is a separate case from no name at all; both must lead to
    // the host name.
    QTest::newRow("empty: the host name") << QString() << host;
}

void RelayEnrollmentTest::enrolmentNamesTheMachine()
{
    QFETCH(QString, pretty);
    QFETCH(QString, sent);
    m_peer->on("POST", "/api/devices/enroll",
               RelayPeerReply::json(200, {{"status", "approved"}, {"token", makeToken({{"user_id", 3}}).toStdString()}}));
    // Built by hand because client() has no parameter for the source of the machine name.
    const RelayClient named(m_peer->baseUrl(), RelayClient::Credential::keychain(), nullptr,
                            std::make_shared<InMemoryRelayUserTokenStore>(), m_device,
                            std::make_shared<InMemoryMachineName>(pretty == "-" ? std::nullopt : std::optional(pretty)));
    QVERIFY(!runTask(named.enrollCurrentDevice(false, QDateTime::currentDateTimeUtc())).error);
    const auto requests = m_peer->requests("POST", "/api/devices/enroll");
    QCOMPARE(requests.size(), 1);
    const Json body = parseJson(requests.first().body);
    // value() falls back to an empty string, so a missing field fails the comparison instead of
    // throwing.
    QCOMPARE(QString::fromStdString(body.value("deviceName", std::string())), sent);
    QCOMPARE(body.value("deviceId", std::string()), std::string("dev-1"));
    QCOMPARE(body.value("platform", std::string()), std::string("macos"));
}

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included after it.
VORLIX_TEST_MAIN_CORE(RelayEnrollmentTest)
#include "RelayEnrollmentTest.moc"
