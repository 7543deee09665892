#include "support/TestMain.h"

#include <Platform/FreedesktopFileRevealer.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>

// A file manager on a private session bus: it records the items it is asked to show.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;

public slots:
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId)
        shown << uris;
    }
};

// Showing the daemon binary in the file manager, over a real session bus.
class FileRevealerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void revealsThroughTheFileManager();

private:
    QProcess m_bus;
};

void FileRevealerTest::initTestCase()
{
    // A private session bus, started before anything in this process uses one.
    m_bus.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    QVERIFY(m_bus.waitForStarted(10000));
    QVERIFY(QTest::qWaitFor([this] { return m_bus.canReadLine(); }, 10000));
    const QByteArray address = m_bus.readLine().trimmed();
    QVERIFY(!address.isEmpty());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
}

void FileRevealerTest::cleanupTestCase()
{
    m_bus.terminate();
    if (!m_bus.waitForFinished(5000))
        m_bus.kill();
}

void FileRevealerTest::revealsThroughTheFileManager()
{
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    const QString file = TempHome::current()->path(QStringLiteral("vorlix daemon"));
    QFile(file).open(QIODevice::WriteOnly);

    // No file manager on the bus: the request is not taken.
    QVERIFY(!FreedesktopFileRevealer::shared().reveal(file));

    QDBusConnection managerBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fm"));
    FakeFileManager manager;
    QVERIFY(managerBus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                      QDBusConnection::ExportAllSlots));
    QVERIFY(managerBus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    QVERIFY(FreedesktopFileRevealer::shared().reveal(file));
    QCOMPARE(manager.shown, QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)});
    QVERIFY(manager.shown.first().endsWith(QStringLiteral("/vorlix%20daemon")));
    managerBus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fm"));
}

VORLIX_TEST_MAIN_CORE(FileRevealerTest)
#include "FileRevealerTest.moc"
