/*
 * Checks how the desktop's light or dark preference is read over D-Bus, with a fake portal and the
 * reader under test talking over a private bus inside one process. The fake answers the first read
 * with a doubly wrapped number, and later values reach the reader as SettingChanged signals sent
 * from the same named connection. The tests share the bus address and Qt's process-wide connection
 * names, so the connection opened as "portal" outlives the test that made it and has to be closed
 * before the case without a portal.
 */
#include "support/PrivateBus.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <Platform/PortalSystemAppearance.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>

// A stand-in for the desktop portal's settings interface on a private bus.
class FakePortalSettings : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    uint scheme = 1;

public Q_SLOTS:
    // Both arguments are ignored, so a read of any setting gets the scheme.
    QDBusVariant Read(const QString &, const QString &)
    {
        // The portal wraps the value in one more variant.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme))));
    }
};

class PortalSystemAppearanceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void readsOnceThenFollowsTheSignal();
    void noPortalLeavesTheValueAbsent();
    void unwrapsNestedVariants();

private:
    void emitChange(const QString &nameSpace, const QString &key, const QVariant &value);

    PrivateBus m_bus;
    QString m_address;
};

void PortalSystemAppearanceTest::initTestCase()
{
    // A skip here skips the test functions too, so a machine that can't start a bus reports no
    // failures.
    QString why;
    if (!m_bus.start(&why))
        QSKIP(qPrintable(why));
    m_address = m_bus.address();
}

void PortalSystemAppearanceTest::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("lonely"));
}

// Sends on the connection named "portal", so that one must be open first. A failed check in here
// returns from this helper only, and the calling test runs on.
void PortalSystemAppearanceTest::emitChange(const QString &nameSpace, const QString &key, const QVariant &value)
{
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                     QStringLiteral("org.freedesktop.portal.Settings"),
                                                     QStringLiteral("SettingChanged"));
    // The QDBusVariant makes the third argument a D-Bus variant; a bare uint would change the
    // signal's signature from ssv to ssu.
    signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
    QVERIFY(QDBusConnection(QStringLiteral("portal")).send(signal));
}

void PortalSystemAppearanceTest::readsOnceThenFollowsTheSignal()
{
    QDBusConnection portalBus = QDBusConnection::connectToBus(m_address, QStringLiteral("portal"));
    QVERIFY(portalBus.isConnected());
    FakePortalSettings settings;
    QVERIFY(portalBus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &settings,
                                     QDBusConnection::ExportAllSlots));
    // The name is claimed before the reader is built, so its first read finds an owner.
    QVERIFY(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

    QDBusConnection clientBus = QDBusConnection::connectToBus(m_address, QStringLiteral("client"));
    PortalSystemAppearance appearance(clientBus);
    // The spy attaches after construction and still must count the first read, so that read has to
    // finish later, from the event loop.
    QSignalSpy spy(&appearance, &SystemAppearance::colorSchemeChanged);
    QTRY_COMPARE_WITH_TIMEOUT(appearance.colorScheme(), std::optional<uint>(1), 5000);
    QCOMPARE(spy.count(), 1);

    emitChange(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), QVariant::fromValue(2u));
    QTRY_COMPARE_WITH_TIMEOUT(appearance.colorScheme(), std::optional<uint>(2), 5000);

    // Other settings and nonsense values are ignored.
    emitChange(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"), QVariant::fromValue(1u));
    emitChange(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"), QVariant::fromValue(1u));
    emitChange(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), QStringLiteral("dark"));
    // Messages from one sender arrive in order, so once 0 shows, the three before it have been
    // handled. Had the accent colour's 1 been taken, the count below would exceed 3.
    emitChange(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), QVariant::fromValue(0u));
    QTRY_COMPARE_WITH_TIMEOUT(appearance.colorScheme(), std::optional<uint>(0), 5000);
    QCOMPARE(spy.count(), 3);  // the read, then 2, then 0
}

void PortalSystemAppearanceTest::noPortalLeavesTheValueAbsent()
{
    QDBusConnection bus = QDBusConnection::connectToBus(m_address, QStringLiteral("lonely"));
    QVERIFY(bus.isConnected());
    QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
    PortalSystemAppearance appearance(bus);
    // Gives a late answer time to arrive; checked at once, the value would be absent even with a
    // portal there.
    TestWait::run(300);
    QCOMPARE(appearance.colorScheme(), std::nullopt);

    // No connection was opened under this name, so Qt hands back a disconnected one.
    PortalSystemAppearance disconnected(QDBusConnection(QStringLiteral("never-connected")));
    QCOMPARE(disconnected.colorScheme(), std::nullopt);
}

void PortalSystemAppearanceTest::unwrapsNestedVariants()
{
    using P = PortalSystemAppearance;
    QCOMPARE(P::schemeFromVariant(QVariant::fromValue(1u)), std::optional<uint>(1));
    QCOMPARE(P::schemeFromVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(2u))))),
             std::optional<uint>(2));
    // The right type but out of range: 7 gives no value, just as text or an empty variant does.
    QCOMPARE(P::schemeFromVariant(QVariant::fromValue(7u)), std::nullopt);
    QCOMPARE(P::schemeFromVariant(QVariant(QStringLiteral("dark"))), std::nullopt);
    QCOMPARE(P::schemeFromVariant(QVariant()), std::nullopt);
}

VORLIX_TEST_MAIN_CORE(PortalSystemAppearanceTest)
#include "PortalSystemAppearanceTest.moc"
