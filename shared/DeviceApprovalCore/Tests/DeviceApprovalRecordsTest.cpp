/*
 * Checks the approval records against hand-written JSON and the classifier against HTTP status
 * codes. Pending requests are read as a list inside an envelope, the way readPending() does it,
 * while single devices go straight through their own read(). Table-driven slots change one input
 * per row, so a failing row points at one rule. Records that read well are also written back,
 * which ties toJson() to read().
 */
#include "support/TestMain.h"

#include <DeviceApprovalCore/DeviceApprovalActionClassifier.h>
#include <DeviceApprovalCore/DeviceApprovalPendingRequest.h>
#include <DeviceApprovalCore/UserDevice.h>
#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

namespace {
// A complete, valid request. Tests alter one key of a fresh copy, so a rejection can only come
// from that key.
nlohmann::json pendingJson()
{
    return {{"requestId", "r1"}, {"deviceId", "d1"}, {"fingerprint", "fp"}, {"platform", "ios"},
            {"deviceName", "Phone"}, {"appVersion", "1.2"}, {"requestedAt", 500}, {"ip", "10.0.0.1"},
            {"ipLocation", "Oslo"}, {"priorStatus", "first_seen"}, {"requestCount", 2}};
}

std::optional<std::vector<DeviceApprovalPendingRequest>> readPending(const nlohmann::json &envelope, QString *error = nullptr)
{
    JsonReader reader(envelope);
    auto list = reader.requiredList<DeviceApprovalPendingRequest>("pending", &DeviceApprovalPendingRequest::read);
    // Success is judged by the reader's state, which also covers errors met inside single entries;
    // the list is handed on only after that.
    if (!reader.ok()) {
        if (error)
            *error = reader.error();
        return std::nullopt;
    }
    return list;
}
} // namespace

// Qt Test runs each "_data" slot before the slot of the same name and then calls that slot once
// per row. Since this Q_OBJECT class is defined in a .cpp file, the moc output has to be included
// at the end.
class DeviceApprovalRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void platformNames_data();
    void platformNames();
    void pendingRequestReading_data();
    void pendingRequestReading();
    void pendingRequestTimes();
    void userDeviceOptionalFields();
    void classify_data();
    void classify();
};

// Known platforms are matched exactly. Other text is shown with each word capitalised and the rest
// lowered, so "smart TV box" becomes "Smart Tv Box"; "iOS" misses "ios" and ends up as "Ios" with
// the fallback symbol.
void DeviceApprovalRecordsTest::platformNames_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("symbol");
    QTest::newRow("ios") << "ios" << "iPhone/iPad" << "iphone";
    QTest::newRow("android") << "android" << "Android" << "candybarphone";
    QTest::newRow("macos") << "macos" << "Computer" << "desktopcomputer";
    QTest::newRow("windows") << "windows" << "Windows" << "pc";
    QTest::newRow("web") << "web" << "Web browser" << "globe";
    QTest::newRow("empty") << "" << "Unknown device" << "questionmark.circle";
    QTest::newRow("linux") << "linux" << "Linux" << "questionmark.circle";
    QTest::newRow("case-sensitive") << "iOS" << "Ios" << "questionmark.circle";
    QTest::newRow("words") << "smart TV box" << "Smart Tv Box" << "questionmark.circle";
}

void DeviceApprovalRecordsTest::platformNames()
{
    QFETCH(QString, raw);
    QFETCH(QString, name);
    QFETCH(QString, symbol);
    QCOMPARE(DevicePlatform{raw}.displayName(), name);
    QCOMPARE(DevicePlatform{raw}.sfSymbolName(), symbol);
}

// An empty patchKey leaves the second entry valid. With a key given, an empty patchValue removes
// it and other text replaces its value.
void DeviceApprovalRecordsTest::pendingRequestReading_data()
{
    QTest::addColumn<QByteArray>("patchKey");
    QTest::addColumn<QByteArray>("patchValue");  // JSON text; empty: remove the key
    QTest::addColumn<bool>("ok");
    QTest::newRow("as sent") << QByteArray() << QByteArray() << true;
    QTest::newRow("previously denied") << QByteArray("priorStatus") << QByteArray("\"previously_denied\"") << true;
    // The prior status is a closed set, so an unknown word is an error, whereas the platform is
    // open and "linux" in the last row is accepted.
    QTest::newRow("unknown prior status") << QByteArray("priorStatus") << QByteArray("\"denied\"") << false;
    QTest::newRow("missing ip") << QByteArray("ip") << QByteArray() << false;
    // Numbers are not converted from text: "500" in quotes fails although 500 passes.
    QTest::newRow("time as text") << QByteArray("requestedAt") << QByteArray("\"500\"") << false;
    QTest::newRow("null device name") << QByteArray("deviceName") << QByteArray("null") << false;
    QTest::newRow("other platform") << QByteArray("platform") << QByteArray("\"linux\"") << true;
}

void DeviceApprovalRecordsTest::pendingRequestReading()
{
    QFETCH(QByteArray, patchKey);
    QFETCH(QByteArray, patchValue);
    QFETCH(bool, ok);
    nlohmann::json bad = pendingJson();
    if (!patchKey.isEmpty()) {
        if (patchValue.isEmpty())
            bad.erase(patchKey.toStdString());
        else
            bad[patchKey.toStdString()] = nlohmann::json::parse(patchValue.toStdString());
    }
    // One bad entry loses the whole list.
    const auto list = readPending({{"pending", {pendingJson(), bad}}});
    // The first entry is good in every row, so a missing list shows that the second one alone
    // brought it down.
    QCOMPARE(list.has_value(), ok);
    if (ok) {
        QCOMPARE(list->size(), size_t(2));
        QCOMPARE(list->at(0).priorStatus, DevicePriorStatus::FirstSeen);
        QVERIFY(!devicePriorStatusIsUrgent(list->at(0).priorStatus));
        // Among the rows that read well, only "previously denied" patches priorStatus, so the
        // key's name doubles as the expected urgency.
        QCOMPARE(devicePriorStatusIsUrgent(list->at(1).priorStatus), patchKey == "priorStatus");
        // Writing and reading again gives the same record.
        const nlohmann::json written = list->at(1).toJson();
        JsonReader again(written);
        QCOMPARE(DeviceApprovalPendingRequest::read(again), std::optional(list->at(1)));
    }
    // An empty list is a valid answer; a missing "pending" key is not.
    QCOMPARE(readPending({{"pending", nlohmann::json::array()}})->size(), size_t(0));
    QVERIFY(!readPending(nlohmann::json::object()).has_value());
}

void DeviceApprovalRecordsTest::pendingRequestTimes()
{
    const nlohmann::json json = pendingJson();
    JsonReader reader(json);
    const auto request = DeviceApprovalPendingRequest::read(reader);
    QVERIFY(request);
    QCOMPARE(request->id(), QStringLiteral("r1"));
    QCOMPARE(request->requestedAt(), QDateTime(QDate(1970, 1, 1), QTime(0, 0, 0, 500), Qt::UTC));
    // The request dates from 500 ms and the lifetime is 1000 ms, so 1500 is the last moment at
    // which it still counts as alive; 1501 is past it.
    const QDateTime exactlyTtl = QDateTime::fromMSecsSinceEpoch(500 + 1000, Qt::UTC);
    QVERIFY(!request->isLikelyExpired(exactlyTtl, 1000));
    QVERIFY(request->isLikelyExpired(exactlyTtl.addMSecs(1), 1000));
    // A clock behind the request, 0 against 500, gives a negative age, which must not count as
    // expired even with a lifetime of 0.
    QVERIFY(!request->isLikelyExpired(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC), 0));
}

// Starts from a device with just the required keys, then adds the optional ones.
void DeviceApprovalRecordsTest::userDeviceOptionalFields()
{
    const nlohmann::json bare = {{"deviceId", "d"}, {"fingerprint", "f"}, {"platform", "web"}, {"deviceName", "n"},
                                 {"appVersion", "1"}, {"status", "approved"}, {"lastIp", "1.2.3.4"},
                                 {"requestCount", 1}};
    JsonReader reader(bare);
    auto device = UserDevice::read(reader);
    QVERIFY(device);
    QVERIFY(device->isApproved());
    QVERIFY(!device->approvedAt() && !device->createdAt() && !device->lastSeenAt() && !device->approvalScope);
    // Exact equality shows that absent fields are not written as null or as zero.
    QVERIFY(device->toJson() == bare);

    nlohmann::json full = bare;
    // The status comparison is case-sensitive, so the capital letter makes this device unapproved.
    full["status"] = "Approved";
    full["approvedAt"] = 1000;
    full["createdAt"] = 2000;
    // For an optional key null means absent, unlike the required device name, where null is an
    // error. It is not written back either, as the last check shows.
    full["lastSeenAt"] = nullptr;
    full["approvalScope"] = "full";
    JsonReader fullReader(full);
    device = UserDevice::read(fullReader);
    QVERIFY(device);
    QVERIFY(!device->isApproved());
    QCOMPARE(device->approvedAt()->toMSecsSinceEpoch(), 1000);
    QCOMPARE(*device->createdAtMs, 2000);
    QVERIFY(!device->lastSeenAtMs);
    QVERIFY(!device->toJson().contains("lastSeenAt"));
}

// The rows sit on the edges: 299 is the last success, 300 already a failure, and 409 is singled
// out from the other 4xx codes. The -1 row covers a number that is no HTTP status.
void DeviceApprovalRecordsTest::classify_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("kind");
    QTest::newRow("200") << 200 << int(DeviceApprovalActionResult::Kind::Succeeded);
    QTest::newRow("299") << 299 << int(DeviceApprovalActionResult::Kind::Succeeded);
    QTest::newRow("300") << 300 << int(DeviceApprovalActionResult::Kind::Failed);
    QTest::newRow("404") << 404 << int(DeviceApprovalActionResult::Kind::Failed);
    QTest::newRow("409") << 409 << int(DeviceApprovalActionResult::Kind::AlreadyHandled);
    QTest::newRow("-1") << -1 << int(DeviceApprovalActionResult::Kind::Failed);
}

void DeviceApprovalRecordsTest::classify()
{
    QFETCH(int, status);
    QFETCH(int, kind);
    const auto result = DeviceApprovalActionClassifier::classify(status, QStringLiteral("boom"));
    QCOMPARE(int(result.kind), kind);
    // A failure must also carry the status and the text it was given; for the other kinds only the
    // kind is checked.
    if (result.kind == DeviceApprovalActionResult::Kind::Failed)
        QCOMPARE(result, DeviceApprovalActionResult::failed(status, QStringLiteral("boom")));
}

VORLIX_TEST_MAIN_CORE(DeviceApprovalRecordsTest)
#include "DeviceApprovalRecordsTest.moc"
