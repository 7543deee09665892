/*
 * Tests where the relay client keeps its token, device id and daemon token, and when it refuses to
 * read, store or replace them. The stores' keychain calls go to one in-memory FakeKeychain, while
 * file access goes to a temporary home chosen through VORLIX_HOME. Qt Test runs init() before and
 * cleanup() after each test function and each data row, so rows start with an empty keychain and
 * no token or device id file. The tests act through the stores, then check the raw file bytes,
 * file modes, keychain items and add count, so a wrong write shows up even when the returned value
 * looks right.
 */
#include "support/TestMain.h"

#include "RelayTestSupport.h"

#include <RelayClientCore/CredentialAccessGuard.h>
#include <RelayClientCore/DeviceIDUnavailable.h>
#include <RelayClientCore/InMemoryRelayUserTokenStore.h>
#include <RelayClientCore/DaemonTokenStore.h>
#include <RelayClientCore/JWTExpiry.h>
#include <RelayClientCore/KeychainRelayDeviceIDStore.h>
#include <RelayClientCore/RelayAuthTokenStore.h>
#include <RelayClientCore/RelayClient.h>

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/IsolatedKeychain.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QThread>

#include <relay/RelayPeer.h>

#include <functional>
#include <memory>
#include <utility>

#include <sys/stat.h>

namespace {

// A keychain in memory; `lookupStatus` (when not Success) and `addStatus`
// decide what looking up and adding answer; `onLookup` runs inside a lookup.
struct FakeKeychain {
    // Keyed by key(), the service and account joined with a slash; kLegacy and kDeviceItem are
    // written in that same form so tests can plant and inspect items directly.
    QHash<QString, QByteArray> items;
    int32_t lookupStatus = IsolatedKeychain::Success;
    int32_t addStatus = IsolatedKeychain::Success;
    // Runs for one lookup only, then is empty again.
    std::function<void()> onLookup;
    // Counts attempts, including those refused by addStatus or as duplicates, so zero proves that
    // the store never tried to add.
    int adds = 0;
    int lookups = 0;

    static QString key(const IsolatedKeychain::Query &q) { return q.service + QLatin1Char('/') + q.account; }

    void install()
    {
        // The lambdas hold a pointer to this object, so it must stay at the same address and
        // outlive the installed backend; cleanup() replaces the backend for that reason.
        IsolatedKeychain::setBackend({
            [this](const IsolatedKeychain::Query &q, QByteArray *out) {
                ++lookups;
                // The hook is emptied before it is called, so a lookup made from inside it does
                // not run it again. It runs before the status and the items are examined, so
                // whatever it changes already affects the answer of this same lookup.
                if (onLookup)
                    std::exchange(onLookup, nullptr)();
                if (lookupStatus != IsolatedKeychain::Success)
                    return lookupStatus;
                if (!items.contains(key(q)))
                    return IsolatedKeychain::ItemNotFound;
                *out = items.value(key(q));
                return IsolatedKeychain::Success;
            },
            [this](const IsolatedKeychain::Query &q, const QByteArray &data) {
                ++adds;
                if (addStatus != IsolatedKeychain::Success)
                    return addStatus;
                // An existing item is never overwritten by an add. A store that wants to replace
                // one has to delete it first.
                if (items.contains(key(q)))
                    return IsolatedKeychain::DuplicateItem;
                items.insert(key(q), data);
                return IsolatedKeychain::Success;
            },
            [this](const IsolatedKeychain::Query &q) {
                return items.remove(key(q)) ? IsolatedKeychain::Success : IsolatedKeychain::ItemNotFound;
            },
        });
    }
};

// Stands for "no account id" in the data rows, as a qint64 column cannot hold an empty optional.
// No row may use this value as a real id.
constexpr qint64 kNone = std::numeric_limits<qint64>::min();
const QString kLegacy = QStringLiteral("com.quindarvel.vorlix/relay-jwt-macos");
const QString kDeviceItem = QStringLiteral("com.quindarvel.vorlix.device-approval/device-id");

// Returns 0 when the path cannot be examined, so comparing with an expected mode also fails for a
// missing file.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    // Drops the file type bits, leaving for example 0600 for a private regular file.
    return st.st_mode & 0777;
}

// A missing file and an empty one both give empty bytes; tests that must tell them apart use
// QFile::exists.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Plants content without going through the stores, creating parent folders first. The file gets
// default permissions, not the private mode that the stores set.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

class RelayCredentialStoresTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void tokenFileLocation();
    void tokenFileIsPrivateAndAtomic();
    void savedOnlyWithAnAccountId_data();
    void savedOnlyWithAnAccountId();
    void readKeepsTheTextAsStored();
    void legacyKeychainItemMigratesOnce();
    void isolatedInstanceLeavesTheKeychainAlone();
    void tokenReadersSplitDifferently();
    void expiry_data();
    void expiry();
    void daemonToken_data();
    void daemonToken();
    void deviceIdIsKeptOnceMade_data();
    void deviceIdIsKeptOnceMade();
    void deviceIdIsNeverRemadeWhileTheKeychainCannotSay();
    void deviceIdLookupHoldsNoLock();
    void testHostLeavesRealFilesAlone();

private:
    FakeKeychain m_keychain;
    QString m_home;
};

void RelayCredentialStoresTest::init()
{
    // Assigning a fresh value clears items, statuses, hook and counters while the object keeps its
    // address, which the lambdas from install() rely on.
    m_keychain = FakeKeychain();
    m_keychain.install();
    m_home = TempHome::current()->vorlixHome();
    TempHome::current()->setEnv("VORLIX_HOME", m_home);
    // Both paths are asked for only after VORLIX_HOME is set, since the location follows that
    // variable. Without the removal, a file left by an earlier row would answer in place of the
    // keychain.
    QFile::remove(RelayAuthTokenStore::filePath());
    QFile::remove(KeychainRelayDeviceIDStore::fallbackFilePath());
}

void RelayCredentialStoresTest::cleanup()
{
    // Runs even when a check failed and left the test early, so the fake backend, an isolation
    // context or a redirected VORLIX_HOME does not reach the next test.
    IsolatedKeychain::setBackend({});
    DesktopIsolation::clearContextForTesting();
    TempHome::current()->setEnv("VORLIX_HOME", m_home);
}

void RelayCredentialStoresTest::tokenFileLocation()
{
    TempHome::current()->setEnv("VORLIX_HOME", QString());
    QCOMPARE(RelayAuthTokenStore::filePath(), TempHome::current()->home() + "/.vorlix/relay-jwt-macos");
    QCOMPARE(DaemonTokenStore::envFilePath(), TempHome::current()->home() + "/.vorlix/daemon/.env");
    const QString other = TempHome::current()->path(QStringLiteral("other"));
    TempHome::current()->setEnv("VORLIX_HOME", other);
    // The override names the folder itself: the file sits directly in it, with no .vorlix level
    // added.
    QCOMPARE(RelayAuthTokenStore::filePath(), other + "/relay-jwt-macos");
    // Setting this variable as well must not move the file; VORLIX_HOME still decides.
    TempHome::current()->setEnv("MOSSY_LANTERN_HOME", TempHome::current()->path(QStringLiteral("mossy")));
    QCOMPARE(RelayAuthTokenStore::filePath(), other + "/relay-jwt-macos");
    TempHome::current()->unsetEnv("MOSSY_LANTERN_HOME");
}

void RelayCredentialStoresTest::tokenFileIsPrivateAndAtomic()
{
    // Neither level of this folder exists yet, so save() has to create it, and the new folder must
    // be open to its owner only.
    const QString folder = TempHome::current()->path(QStringLiteral("fresh/home"));
    TempHome::current()->setEnv("VORLIX_HOME", folder);
    const QString token = makeToken({{"user_id", 42}});
    RelayAuthTokenStore::save(token);
    QCOMPARE(fileBytes(RelayAuthTokenStore::filePath()), token.toUtf8());
    QCOMPARE(modeOf(RelayAuthTokenStore::filePath()), mode_t(0600));
    QCOMPARE(modeOf(folder), mode_t(0700));

    // A file that existed with wider permissions is narrowed; no temporary is left.
    QFile::setPermissions(RelayAuthTokenStore::filePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    const QString next = makeToken({{"user_id", 43}});
    RelayAuthTokenStore::save(next);
    QCOMPARE(modeOf(RelayAuthTokenStore::filePath()), mode_t(0600));
    QCOMPARE(RelayAuthTokenStore::read(), std::optional(next));
    // Hidden files are listed too, so a leftover temporary with a leading dot would also make the
    // comparison fail.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("relay-jwt-macos")});

    RelayAuthTokenStore::clear();
    QVERIFY(!QFile::exists(RelayAuthTokenStore::filePath()));
    QVERIFY(!RelayAuthTokenStore::read());
    RelayAuthTokenStore::clear();  // a missing file is fine
}

void RelayCredentialStoresTest::savedOnlyWithAnAccountId_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<qint64>("id");  // kNone: none
    // When both claims are usable, user_id wins: 7, not 9.
    QTest::newRow("user_id") << makeToken({{"user_id", 7}, {"sub", "9"}}) << qint64(7);
    QTest::newRow("sub integer") << makeToken({{"sub", 8}}) << qint64(8);
    // Text in sub may carry a sign, so "+12" gives 12.
    QTest::newRow("sub decimal text") << makeToken({{"sub", "+12"}}) << qint64(12);
    QTest::newRow("negative sub text") << makeToken({{"sub", "-3"}}) << qint64(-3);
    // Text is accepted in sub but not in user_id, so "7" is passed over and the integer sub gives
    // 4.
    QTest::newRow("user_id text, sub integer") << makeToken({{"user_id", "7"}, {"sub", 4}}) << qint64(4);
    QTest::newRow("sub not a number") << makeToken({{"sub", "ada"}}) << kNone;
    // This is about 1e20, beyond the int64 maximum of about 9.2e18; it must count as no id and not
    // wrap or clamp.
    QTest::newRow("sub out of range") << makeToken({{"sub", "99999999999999999999"}}) << kNone;
    // The middle piece decodes to valid JSON, but to an array, which has no claims to look up.
    QTest::newRow("no claims object") << QStringLiteral("a.") + QString::fromLatin1(QByteArray("[1]").toBase64())
                                             + QStringLiteral(".c")
                                      << kNone;
    QTest::newRow("two pieces") << QStringLiteral("a.b") << kNone;
    QTest::newRow("not base64") << QStringLiteral("a.!!!.c") << kNone;
}

void RelayCredentialStoresTest::savedOnlyWithAnAccountId()
{
    QFETCH(QString, token);
    QFETCH(qint64, id);
    // A token is stored first so that a refused save can be told from one that wipes the file: the
    // earlier token must still be there afterwards.
    const QString previous = makeToken({{"user_id", 1}});
    RelayAuthTokenStore::save(previous);
    QCOMPARE(RelayAuthTokenStore::userID(token), id == kNone ? std::nullopt : std::optional<int64_t>(id));
    RelayAuthTokenStore::save(token);
    QCOMPARE(RelayAuthTokenStore::read(), std::optional(id == kNone ? previous : token));
}

void RelayCredentialStoresTest::readKeepsTheTextAsStored()
{
    // The newline stays part of the token, unlike in the device id file, where surrounding
    // whitespace is trimmed.
    QVERIFY(writeFile(RelayAuthTokenStore::filePath(), "tok\n"));
    QCOMPARE(RelayAuthTokenStore::read(), std::optional<QString>(QStringLiteral("tok\n")));
    QVERIFY(writeFile(RelayAuthTokenStore::filePath(), QByteArray()));
    QVERIFY(!RelayAuthTokenStore::read());
    // These bytes are not valid UTF-8, so the file counts as holding no token instead of yielding
    // replacement characters.
    QVERIFY(writeFile(RelayAuthTokenStore::filePath(), "\xff\xfe"));
    QVERIFY(!RelayAuthTokenStore::read());
}

void RelayCredentialStoresTest::legacyKeychainItemMigratesOnce()
{
    const QString old = makeToken({{"user_id", 11}});
    m_keychain.items.insert(kLegacy, old.toUtf8());
    // One read does the whole move: it returns the token, writes it to the file and deletes the
    // keychain item.
    QCOMPARE(RelayAuthTokenStore::read(), std::optional(old));
    QCOMPARE(fileBytes(RelayAuthTokenStore::filePath()), old.toUtf8());
    QVERIFY(!m_keychain.items.contains(kLegacy));

    // An unusable item is returned (it was found) but not stored, then removed on the next read.
    RelayAuthTokenStore::clear();
    m_keychain.items.insert(kLegacy, QByteArray("no-account-id"));
    QCOMPARE(RelayAuthTokenStore::read(), std::optional<QString>(QStringLiteral("no-account-id")));
    QVERIFY(!QFile::exists(RelayAuthTokenStore::filePath()));
    // Inserting into the hash directly overwrites whatever the key still holds. An empty item
    // yields no token, yet the read still deletes it.
    m_keychain.items.insert(kLegacy, QByteArray());
    QVERIFY(!RelayAuthTokenStore::read());
    QVERIFY(!m_keychain.items.contains(kLegacy));
}

void RelayCredentialStoresTest::isolatedInstanceLeavesTheKeychainAlone()
{
    // With an isolation context set, the device id lives in the context's own file. Both planted
    // keychain items must be neither used nor removed, and nothing may be added.
    DesktopIsolation::Context context;
    context.vorlixHome = m_home;
    context.accountHome = TempHome::current()->home();
    context.stateDirectory = TempHome::current()->path(QStringLiteral("isolated-state"));
    DesktopIsolation::setContextForTesting(context);
    m_keychain.items.insert(kLegacy, makeToken({{"user_id", 11}}).toUtf8());
    m_keychain.items.insert(kDeviceItem, QByteArray("keychain-id"));
    QVERIFY(!RelayAuthTokenStore::read());
    QVERIFY(m_keychain.items.contains(kLegacy));
    const QString id = KeychainRelayDeviceIDStore().deviceID().value_or(QString());
    QVERIFY(!id.isEmpty() && id != QStringLiteral("keychain-id"));
    // A second store object must return the same id, which shows that the first call kept what it
    // made.
    QCOMPARE(KeychainRelayDeviceIDStore().deviceID(), id);
    QCOMPARE(QString::fromUtf8(fileBytes(context.deviceIDPath())).trimmed(), id);
    QCOMPARE(m_keychain.adds, 0);
}

void RelayCredentialStoresTest::tokenReadersSplitDifferently()
{
    // The claims piece is built by hand because the test needs to place it behind an extra dot.
    // Its exp lies in the year 2100, so an expired answer against the real clock can only come
    // from the token's shape.
    const QString claims = QString::fromLatin1(
        QByteArray(R"({"user_id":5,"exp":4102444800})").toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    const QString doubled = QStringLiteral("head..") + claims + QStringLiteral(".sig");
    // The empty piece between the two dots does not stop userID() from finding the claims, while
    // JWTExpiry treats the same token as invalid. Making both use one splitting rule would change
    // one of these results.
    QCOMPARE(RelayAuthTokenStore::userID(doubled), std::optional<int64_t>(5));
    QVERIFY(JWTExpiry::isExpiredOrInvalid(doubled, QDateTime::currentDateTimeUtc()));
    const QString plain = QStringLiteral("head.") + claims + QStringLiteral(".sig");
    QVERIFY(!JWTExpiry::isExpiredOrInvalid(plain, QDateTime::currentDateTimeUtc()));
}

void RelayCredentialStoresTest::expiry_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("expired");
    // Must equal the time that expiry() passes in, as the rows are placed around it.
    const qint64 now = 1700000000;
    // The boundary counts as expired: a token is good only while exp is strictly later than now.
    QTest::newRow("exp equals now") << makeToken({{"exp", now}}) << true;
    QTest::newRow("one second later") << makeToken({{"exp", now + 1}}) << false;
    // 1700000000.5 is still later than now. Cutting the fraction off would make it equal to now
    // and so expired.
    QTest::newRow("fractional, later") << makeToken({{"exp", now + 0.5}}) << false;
    QTest::newRow("earlier") << makeToken({{"exp", now - 10}}) << true;
    // The text names a moment 100 seconds ahead, but only a numeric exp counts, so the token is
    // treated as expired.
    QTest::newRow("exp as text") << makeToken({{"exp", std::to_string(now + 100)}}) << true;
    QTest::newRow("no exp") << makeToken({{"user_id", 1}}) << true;
    QTest::newRow("garbage") << QStringLiteral("nope") << true;
}

void RelayCredentialStoresTest::expiry()
{
    QFETCH(QString, token);
    QFETCH(bool, expired);
    QCOMPARE(JWTExpiry::isExpiredOrInvalid(token, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC)), expired);
}

void RelayCredentialStoresTest::daemonToken_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("token");  // "-": absent
    // Spaces and tabs are stripped around the line, so the key is found and the value is "abc".
    QTest::newRow("second line, spaces") << QByteArray("RELAY_URL=x\n \tDAEMON_TOKEN=abc \t\n") << "abc";
    // The first matching line decides even when its value is empty; the later one is not used as a
    // fallback.
    QTest::newRow("first empty wins") << QByteArray("DAEMON_TOKEN=\nDAEMON_TOKEN=late\n") << "-";
    // A carriage return is not among the stripped characters and ends up in the token.
    QTest::newRow("carriage return kept") << QByteArray("DAEMON_TOKEN=abc\r\n") << "abc\r";
    QTest::newRow("quotes kept") << QByteArray("DAEMON_TOKEN=\"q\"") << "\"q\"";
    QTest::newRow("none") << QByteArray("OTHER=1\n") << "-";
    QTest::newRow("commented") << QByteArray("#DAEMON_TOKEN=x\n") << "-";
}

void RelayCredentialStoresTest::daemonToken()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, token);
    QVERIFY(writeFile(DaemonTokenStore::envFilePath(), file));
    QCOMPARE(DaemonTokenStore::read(), token == "-" ? std::nullopt : std::optional(token));
    // A missing file must read as no token. init() does not delete this file, so removing it here
    // also keeps it from later tests.
    QFile::remove(DaemonTokenStore::envFilePath());
    QVERIFY(!DaemonTokenStore::read());
}

void RelayCredentialStoresTest::deviceIdIsKeptOnceMade_data()
{
    QTest::addColumn<QByteArray>("item");  // "-": none
    QTest::addColumn<QByteArray>("kept");  // "-": none
    QTest::addColumn<QString>("expected");  // "new": a fresh id
    QTest::addColumn<int>("adds");
    QTest::newRow("first use") << QByteArray("-") << QByteArray("-") << "new" << 1;
    QTest::newRow("item of an earlier version") << QByteArray("from-keychain") << QByteArray("-") << "from-keychain" << 0;
    // Since the fake refuses duplicates, a single add that leaves the new id in the keychain is
    // possible only if the empty item was deleted first.
    QTest::newRow("item holding nothing is replaced") << QByteArray("") << QByteArray("-") << "new" << 1;
    // The file is asked before the keychain, and its trailing newline is not part of the id.
    QTest::newRow("kept id wins over the item") << QByteArray("other") << QByteArray("kept-id\n") << "kept-id" << 0;
}

void RelayCredentialStoresTest::deviceIdIsKeptOnceMade()
{
    QFETCH(QByteArray, item);
    QFETCH(QByteArray, kept);
    QFETCH(QString, expected);
    QFETCH(int, adds);
    const QString path = KeychainRelayDeviceIDStore::fallbackFilePath();
    if (item != "-")
        m_keychain.items.insert(kDeviceItem, item);
    if (kept != "-")
        QVERIFY(writeFile(path, kept));

    const std::optional<QString> first = KeychainRelayDeviceIDStore().deviceID();
    QVERIFY(first);
    if (expected == "new") {
        // Lower case and without braces, the form a new id must have.
        static const QRegularExpression uuid(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
        QVERIFY(uuid.match(*first).hasMatch());
        QCOMPARE(m_keychain.items.value(kDeviceItem), first->toUtf8());
    } else {
        QCOMPARE(*first, expected);
    }
    QCOMPARE(m_keychain.adds, adds);
    // Holds for every row: an id taken from the keychain is copied to the file as well, which is
    // what makes later calls independent of the keychain.
    QCOMPARE(QString::fromUtf8(fileBytes(path)).trimmed(), *first);
    // A planted file keeps the permissions writeFile() gave it, so the mode is checked only where
    // the store created the file.
    if (kept == "-")
        QCOMPARE(modeOf(path), mode_t(0600));

    // From now on the same id, whatever the keychain says.
    QCOMPARE(RelayClient::stableDeviceID(), first);
    // Both ways of going wrong are set up at once: a locked keychain could lose the id, and the
    // changed item could replace it. Only the kept file can still give the first id.
    m_keychain.lookupStatus = IsolatedKeychain::InteractionNotAllowed;
    m_keychain.items.insert(kDeviceItem, QByteArray("changed-meanwhile"));
    QCOMPARE(KeychainRelayDeviceIDStore().deviceID(), first);
    QCOMPARE(m_keychain.adds, adds);
}

void RelayCredentialStoresTest::deviceIdIsNeverRemadeWhileTheKeychainCannotSay()
{
    const QString path = KeychainRelayDeviceIDStore::fallbackFilePath();
    // Locked, or no answer in time, and nothing kept yet: no id, nothing
    // made or stored, and no enrolment is sent.
    m_keychain.lookupStatus = IsolatedKeychain::InteractionNotAllowed;
    // A refused lookup differs from ItemNotFound: an id may exist behind the lock, so making a new
    // one could give this device a second identity.
    QVERIFY(!KeychainRelayDeviceIDStore().deviceID());
    QCOMPARE(m_keychain.adds, 0);
    QVERIFY(!QFile::exists(path));
    RelayPeer peer;
    QVERIFY(peer.start());
    const RelayClient client(peer.baseUrl(), RelayClient::Credential::keychain(), nullptr,
                             std::make_shared<InMemoryRelayUserTokenStore>(), std::make_shared<KeychainRelayDeviceIDStore>());
    // The missing id must surface as its own error type before any request leaves; the peer is
    // running, so an empty request list means that nothing was sent.
    const auto enrolled = runTask(client.enrollCurrentDevice(false, QDateTime::currentDateTimeUtc()));
    QVERIFY(enrolled.errorAs<DeviceIDUnavailable>());
    QVERIFY(peer.requests().isEmpty());

    // The keychain answers but cannot keep a new id: the kept file does, and
    // the id stays once the keychain works again, even should it hold another.
    m_keychain.lookupStatus = IsolatedKeychain::Success;
    // The lookup now truthfully answers ItemNotFound, which permits a new id, but adding it fails,
    // leaving the file as its only home.
    m_keychain.addStatus = IsolatedKeychain::InteractionNotAllowed;
    const std::optional<QString> first = KeychainRelayDeviceIDStore().deviceID();
    QVERIFY(first);
    // Compared without trimming, as the store writes the bare id with no newline.
    QCOMPARE(fileBytes(path), first->toUtf8());
    QCOMPARE(modeOf(path), mode_t(0600));
    m_keychain.addStatus = IsolatedKeychain::Success;
    m_keychain.items.insert(kDeviceItem, QByteArray("from-keychain"));
    QCOMPARE(KeychainRelayDeviceIDStore().deviceID(), first);
    m_keychain.lookupStatus = IsolatedKeychain::InteractionNotAllowed;
    QCOMPARE(KeychainRelayDeviceIDStore().deviceID(), first);
}

void RelayCredentialStoresTest::deviceIdLookupHoldsNoLock()
{
    // The keychain may spin an event loop while it looks up; another caller
    // meanwhile (here on another thread) is not held up, and both get one id.
    std::optional<QString> other;
    bool otherFinishedDuringLookup = false;
    std::unique_ptr<QThread> thread;
    // Runs inside the first caller's lookup and waits there for a second caller. If deviceID()
    // held a lock across the lookup, the second caller would block, the wait would give up after
    // five seconds and the flag would stay false.
    m_keychain.onLookup = [&] {
        thread.reset(QThread::create([&] { other = KeychainRelayDeviceIDStore().deviceID(); }));
        thread->start();
        otherFinishedDuringLookup = thread->wait(5000);
    };
    // The hook is already emptied when the second caller looks up, so that caller finds nothing,
    // makes an id and adds it. The first lookup then resumes, finds that item and returns the same
    // id, hence one add in total.
    const std::optional<QString> id = KeychainRelayDeviceIDStore().deviceID();
    // Waits again in case the first wait timed out: `other` may be read, and the QThread
    // destroyed, only once the thread has ended. The null check covers a hook that never ran.
    QVERIFY(thread && thread->wait(10000));
    QVERIFY(otherFinishedDuringLookup);
    QVERIFY(id);
    QCOMPARE(other, id);
    QCOMPARE(m_keychain.adds, 1);
}

void RelayCredentialStoresTest::testHostLeavesRealFilesAlone()
{
    QVERIFY(CredentialAccessGuard::isTestProcess());
    QVERIFY(CredentialAccessGuard::isTemporaryURL(RelayAuthTokenStore::filePath()));
    // The temporary folder itself does not count, only paths inside it.
    QVERIFY(!CredentialAccessGuard::isTemporaryURL(QDir::tempPath()));
    // A folder outside the temporary folder: point the temporary folder
    // elsewhere, so the check holds wherever the build tree lives.
    const QString fakeTemp = TempHome::current()->path(QStringLiteral("fake-tmp"));
    QDir().mkpath(fakeTemp);
    TempHome::current()->setEnv("TMPDIR", fakeTemp);
    const QString outside = TempHome::current()->path(QStringLiteral("credential-guard-check"));
    QVERIFY(!CredentialAccessGuard::isTemporaryURL(outside + QStringLiteral("/relay-jwt-macos")));
    // Clears anything left there earlier, so that the later existence check speaks only of what
    // save() did.
    QDir(outside).removeRecursively();
    TempHome::current()->setEnv("VORLIX_HOME", outside);
    // A readable legacy item is planted so that a read() that wrongly went to the keychain would
    // return a token and delete the item.
    m_keychain.items.insert(kLegacy, makeToken({{"user_id", 11}}).toUtf8());
    // This token has an account id and would normally be stored, so the missing folder shows that
    // the location alone stopped the write.
    RelayAuthTokenStore::save(makeToken({{"user_id", 3}}));
    QVERIFY(!QFileInfo::exists(outside));
    QVERIFY(!RelayAuthTokenStore::read());
    RelayAuthTokenStore::clear();
    // Neither read() nor clear() may have removed the item.
    QVERIFY(m_keychain.items.contains(kLegacy));
    QVERIFY(!DaemonTokenStore::read());
    QDir(outside).removeRecursively();
}

// The class with Q_OBJECT is defined in a .cpp file, so its generated moc code has to be included
// here, after the definition.
VORLIX_TEST_MAIN_CORE(RelayCredentialStoresTest)
#include "RelayCredentialStoresTest.moc"
