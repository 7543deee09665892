#include "support/PrivateBus.h"
#include "support/TestMain.h"

#include <Platform/FreedesktopFileRevealer.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>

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
    void revealsThroughTheFileManager();

private:
    PrivateBus m_bus;
};

void FileRevealerTest::initTestCase()
{
    // A private session bus, started before anything in this process uses one.
    QString why;
    QVERIFY2(m_bus.start(&why), qPrintable(why));
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toUtf8());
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
