/*
 * Serves chosen host names from a fake D-Bus service and checks what HostnamedMachineName returns
 * for each of its two lookups. A private bus is started once for the class, and its address is
 * kept for all connections. Each data row publishes its own fake and withdraws it afterwards, so
 * the last test finds the bus without the service and checks that both lookups end with no value
 * in reasonable time.
 */
#include "support/AsyncWait.h"
#include "support/PrivateBus.h"
#include "support/TestMain.h"

#include <Platform/HostnamedMachineName.h>

#include <QDBusConnection>
#include <QElapsedTimer>

// A stand-in for systemd-hostnamed on a private bus.
class FakeHostnamed : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.hostname1")
    Q_PROPERTY(QString PrettyHostname READ prettyHostname)
    Q_PROPERTY(QString Hostname READ hostname)
public:
    // Both values are set before the object is registered, and the property getters read them on
    // request.
    QString pretty;
    QString host;
    QString prettyHostname() const { return pretty; }
    QString hostname() const { return host; }
};

class HostnamedMachineNameTest : public QObject {
    Q_OBJECT

private:
    PrivateBus m_bus;
    QString m_address;

private slots:
    void initTestCase()
    {
        QString why;
        if (!m_bus.start(&why))
            QSKIP(qPrintable(why));
        m_address = m_bus.address();
    }

    void cleanupTestCase()
    {
        // These connections stay open across rows, since connecting again under a known name
        // returns the existing connection. They are therefore closed once, here.
        QDBusConnection::disconnectFromBus(QStringLiteral("hostnamed"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    }

    // Each name on its own: the pretty name and the host name.
    void names_data()
    {
        QTest::addColumn<QString>("pretty");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("expected");      // "-": none
        QTest::addColumn<QString>("expectedHost");  // "-": none
        QTest::newRow("set") << QStringLiteral("Ana\u2019s Laptop") << QStringLiteral("ana-laptop")
                             << QStringLiteral("Ana\u2019s Laptop") << QStringLiteral("ana-laptop");
        // Whitespace is trimmed at both ends, line breaks included: " studio\n" is expected back
        // as "studio".
        QTest::newRow("surrounding spaces") << QStringLiteral("  Studio  ") << QStringLiteral(" studio\n")
                                            << QStringLiteral("Studio") << QStringLiteral("studio");
        QTest::newRow("pretty not set") << QString() << QStringLiteral("box") << QStringLiteral("-")
                                        << QStringLiteral("box");
        // A host name of spaces only is empty after trimming and must count as none, not as an
        // empty name.
        QTest::newRow("neither set") << QString() << QStringLiteral("  ") << QStringLiteral("-") << QStringLiteral("-");
    }
    void names()
    {
        QFETCH(QString, pretty);
        QFETCH(QString, host);
        QFETCH(QString, expected);
        QFETCH(QString, expectedHost);
        QDBusConnection service = QDBusConnection::connectToBus(m_address, QStringLiteral("hostnamed"));
        FakeHostnamed hostnamed;
        hostnamed.pretty = pretty;
        hostnamed.host = host;
        QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/hostname1"), &hostnamed,
                                       QDBusConnection::ExportAllProperties));
        QVERIFY(service.registerService(QStringLiteral("org.freedesktop.hostname1")));

        HostnamedMachineName name(QDBusConnection::connectToBus(m_address, QStringLiteral("client")));
        // The reply comes from an object in this same thread, so the wait has to let events run.
        const std::optional<QString> got = AsyncWait::wait(name.prettyName());
        // The "-" marker becomes an empty optional, so a row can tell "no name" from a name that
        // is an empty string.
        QCOMPARE(got, expected == "-" ? std::nullopt : std::optional(expected));
        QCOMPARE(AsyncWait::wait(name.hostName()), expectedHost == "-" ? std::nullopt : std::optional(expectedHost));

        // The fake is a local object, and the test without the service relies on this name being
        // free again.
        service.unregisterService(QStringLiteral("org.freedesktop.hostname1"));
        service.unregisterObject(QStringLiteral("/org/freedesktop/hostname1"));
    }

    void withoutHostnamedThereIsNone()
    {
        HostnamedMachineName name(QDBusConnection::connectToBus(m_address, QStringLiteral("client")));
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(AsyncWait::wait(name.prettyName()), std::nullopt);
        // The limit makes sure that a missing service is reported promptly instead of after a long
        // call timeout. The timer restarts below, so each lookup has the full 2.5 seconds to
        // itself.
        QVERIFY(timer.elapsed() < 2500);
        timer.restart();
        QCOMPARE(AsyncWait::wait(name.hostName()), std::nullopt);
        QVERIFY(timer.elapsed() < 2500);

        // Building a connection from a name that was never opened gives a disconnected one. No
        // call can go out on it, yet the lookup must still finish with no value instead of waiting
        // forever.
        HostnamedMachineName disconnected(QDBusConnection(QStringLiteral("never-connected")));
        QCOMPARE(AsyncWait::wait(disconnected.prettyName()), std::nullopt);
    }
};

VORLIX_TEST_MAIN_CORE(HostnamedMachineNameTest)
#include "HostnamedMachineNameTest.moc"
