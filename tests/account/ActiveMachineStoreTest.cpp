/*
 * Checks how the chosen machine is turned into JSON, restored from defaults and dropped when the
 * account changes. The tests share one defaults object: they put raw values under the store's two
 * keys, build a store on top, then compare its target with what is stored afterwards. A remote
 * choice survives only for the account recorded as its owner; otherwise the store goes back to
 * this Mac.
 */
#include "AccountTestSupport.h"
#include "support/TestMain.h"

#include <Account/ActiveMachineStore.h>

#include <QSignalSpy>
#include <QTest>

using namespace AccountTestSupport;

class ActiveMachineStoreTest : public QObject {
    Q_OBJECT
private:
    static UserDefaults &ud() { return DesktopIsolation::defaults(); }
    static QString key() { return QString::fromLatin1(ActiveMachineStore::key); }
    static QString ownerKey() { return QString::fromLatin1(ActiveMachineStore::ownerKey); }

private Q_SLOTS:
    // Qt Test runs this before every test function and every data row, so no row sees a target or
    // owner left by the one before.
    void init() { clearDefaults({key(), ownerKey()}); }

    void jsonForm()
    {
        QCOMPARE(MachineTarget::fromJson(MachineTarget::remote(7, QStringLiteral("Studio")).toJson()),
                 MachineTarget::remote(7, QStringLiteral("Studio")));
        QCOMPARE(MachineTarget::fromJson(MachineTarget::thisMac().toJson()), MachineTarget::thisMac());
        // Unknown keys such as "other" are ignored, and what is inside "thisMac" doesn't matter.
        // Only the known keys are counted, and there must be exactly one: both together and
        // neither give the same error below.
        QCOMPARE(MachineTarget::fromJson(R"({"thisMac":{"x":1},"other":2})"), MachineTarget::thisMac());
        QString error;
        QVERIFY(!MachineTarget::fromJson(R"({"thisMac":{},"remote":{"id":1,"name":"a"}})", &error));
        QCOMPARE(error, QStringLiteral("Invalid number of keys found, expected one."));
        QVERIFY(!MachineTarget::fromJson(R"({"other":{}})", &error));
        QCOMPARE(error, QStringLiteral("Invalid number of keys found, expected one."));
        // A remote needs a numeric id and a name inside an object. A quoted "7", a missing name or
        // an array is rejected instead of being filled with defaults.
        QVERIFY(!MachineTarget::fromJson(R"({"remote":{"id":"7","name":"a"}})"));
        QVERIFY(!MachineTarget::fromJson(R"({"remote":{"id":7}})"));
        QVERIFY(!MachineTarget::fromJson(R"({"remote":[]})"));
        QVERIFY(!MachineTarget::fromJson("not json"));
        QVERIFY(!(MachineTarget::remote(7, QStringLiteral("a")) == MachineTarget::remote(7, QStringLiteral("b"))));
    }

    void restoresOrFallsBackToThisMac_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("remote");
        QTest::newRow("remote") << QByteArray(R"({"remote":{"id":7,"name":"Studio"}})") << true;
        QTest::newRow("both keys") << QByteArray(R"({"thisMac":{},"remote":{"id":7,"name":"Studio"}})") << false;
        QTest::newRow("neither") << QByteArray("{}") << false;
        QTest::newRow("not json") << QByteArray("\x01garbage") << false;
    }
    void restoresOrFallsBackToThisMac()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, remote);
        // The raw value has to be in place before the store is built, because the target is
        // checked straight after construction with no load call in between.
        ud().setValue(key(), stored);
        ActiveMachineStore store(true, &ud());
        QCOMPARE(!store.isLocal(), remote);
        if (remote)
            QCOMPARE(store.target(), MachineTarget::remote(7, QStringLiteral("Studio")));
    }

    void accountChange_data()
    {
        QTest::addColumn<QVariant>("storedOwner");  // invalid: none
        QTest::addColumn<QVariant>("newAccount");   // invalid: signed out
        QTest::addColumn<bool>("keepsRemote");
        QTest::addColumn<QVariant>("ownerAfter");
        QTest::newRow("same owner") << QVariant(qint64(12)) << QVariant(qint64(12)) << true << QVariant(qint64(12));
        QTest::newRow("other owner") << QVariant(qint64(13)) << QVariant(qint64(12)) << false << QVariant(qint64(12));
        QTest::newRow("no owner") << QVariant() << QVariant(qint64(12)) << false << QVariant(qint64(12));
        QTest::newRow("signed out") << QVariant(qint64(12)) << QVariant() << false << QVariant();
    }
    void accountChange()
    {
        QFETCH(QVariant, storedOwner);
        QFETCH(QVariant, newAccount);
        QFETCH(bool, keepsRemote);
        QFETCH(QVariant, ownerAfter);
        ActiveMachineStore store(true, &ud());
        store.select(MachineTarget::remote(7, QStringLiteral("Studio")));
        // Written after select(), so accountChanged() compares the new account with exactly this
        // row's owner. In the "no owner" row nothing is written, and the remote is dropped even
        // though account 12 signs in.
        if (storedOwner.isValid())
            ud().setValue(ownerKey(), storedOwner);
        QSignalSpy changed(&store, &ActiveMachineStore::targetChanged);
        store.accountChanged(newAccount.isValid() ? std::optional<int64_t>(newAccount.toLongLong()) : std::nullopt);
        QCOMPARE(!store.isLocal(), keepsRemote);
        // Keeping the target must stay quiet, while falling back to this Mac signals exactly once.
        // In both cases the stored JSON has to match the target in memory.
        QCOMPARE(changed.count(), keepsRemote ? 0 : 1);
        QCOMPARE(MachineTarget::fromJson(ud().value(key()).toByteArray()), store.target());
        QCOMPARE(ud().contains(ownerKey()), ownerAfter.isValid());
        if (ownerAfter.isValid())
            QCOMPARE(ud().value(ownerKey()).toLongLong(), ownerAfter.toLongLong());
    }

    void thisMacIsNotRewrittenOnSignOut()
    {
        ActiveMachineStore store(true, &ud());
        store.accountChanged(std::nullopt);
        QVERIFY(!ud().contains(key()));
    }

    void memoryOnlyStoreNeverTouchesDefaults()
    {
        ud().setValue(key(), QByteArray(R"({"remote":{"id":7,"name":"Studio"}})"));
        ActiveMachineStore store(false, &ud());
        QVERIFY(store.isLocal());
        store.select(MachineTarget::remote(9, QStringLiteral("Other")));
        QCOMPARE(ud().value(key()).toByteArray(), QByteArray(R"({"remote":{"id":7,"name":"Studio"}})"));
        // With nothing persisted there is no owner to match account 5, so the remote chosen above
        // is dropped. The defaults still hold the earlier remote and gain no owner key.
        store.accountChanged(5);
        QVERIFY(store.isLocal());
        QVERIFY(!ud().contains(ownerKey()));
    }
};

// The .moc include after this line is needed because the Q_OBJECT class is defined in a .cpp file.
VORLIX_TEST_MAIN_CORE(ActiveMachineStoreTest)
#include "ActiveMachineStoreTest.moc"
