#include "support/AsyncWait.h"
#include "support/TestMain.h"

#include <Platform/HostnamedMachineName.h>

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

// A stand-in for systemd-hostnamed on a private bus.
class FakeHostnamed : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.hostname1")
    Q_PROPERTY(QString PrettyHostname READ prettyHostname)
public:
    QString pretty;
    QString prettyHostname() const { return pretty; }
};

class HostnamedMachineNameTest : public QObject {
    Q_OBJECT

private:
    QProcess m_daemon;
    QString m_address;

private slots:
    void initTestCase()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            QSKIP("dbus-daemon is not installed");
        m_daemon.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        QVERIFY(m_daemon.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(m_daemon.canReadLine(), 5000);
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        QVERIFY(!m_address.isEmpty());
    }

    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("hostnamed"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            if (!m_daemon.waitForFinished(5000))
                m_daemon.kill();
        }
    }

    void prettyName_data()
    {
        QTest::addColumn<QString>("pretty");
        QTest::addColumn<QString>("expected");  // "-": none
        QTest::newRow("set") << QStringLiteral("Ana\u2019s Laptop") << QStringLiteral("Ana\u2019s Laptop");
        QTest::newRow("surrounding spaces") << QStringLiteral("  Studio  ") << QStringLiteral("Studio");
        QTest::newRow("not set") << QString() << QStringLiteral("-");
    }
    void prettyName()
    {
        QFETCH(QString, pretty);
        QFETCH(QString, expected);
        QDBusConnection service = QDBusConnection::connectToBus(m_address, QStringLiteral("hostnamed"));
        FakeHostnamed hostnamed;
        hostnamed.pretty = pretty;
        QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/hostname1"), &hostnamed,
                                       QDBusConnection::ExportAllProperties));
        QVERIFY(service.registerService(QStringLiteral("org.freedesktop.hostname1")));

        HostnamedMachineName name(QDBusConnection::connectToBus(m_address, QStringLiteral("client")));
        const std::optional<QString> got = AsyncWait::wait(name.prettyName());
        QCOMPARE(got, expected == "-" ? std::nullopt : std::optional(expected));

        service.unregisterService(QStringLiteral("org.freedesktop.hostname1"));
        service.unregisterObject(QStringLiteral("/org/freedesktop/hostname1"));
    }

    void withoutHostnamedThereIsNone()
    {
        HostnamedMachineName name(QDBusConnection::connectToBus(m_address, QStringLiteral("client")));
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(AsyncWait::wait(name.prettyName()), std::nullopt);
        QVERIFY(timer.elapsed() < 2500);

        HostnamedMachineName disconnected(QDBusConnection(QStringLiteral("never-connected")));
        QCOMPARE(AsyncWait::wait(disconnected.prettyName()), std::nullopt);
    }
};

VORLIX_TEST_MAIN_CORE(HostnamedMachineNameTest)
#include "HostnamedMachineNameTest.moc"
