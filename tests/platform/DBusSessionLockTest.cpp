/*
 * Publishes fake lock services on a private bus and compares the answer of DBusSessionLock with
 * the one expected for that mix. Each data row decides which services exist and what they report.
 * The test registers them, asks once, then removes names, objects and connections, so the next row
 * starts on an empty bus.
 */
#include "support/AsyncWait.h"
#include "support/PrivateBus.h"
#include "support/TestMain.h"

#include <Platform/DBusSessionLock.h>

#include <QDBusConnection>

// logind's session on a private bus.
class FakeLogindSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
    Q_PROPERTY(bool LockedHint READ lockedHint)
public:
    bool locked = false;
    bool lockedHint() const { return locked; }
};

// The desktop's screen saver on a private bus.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    bool active = false;
public Q_SLOTS:
    // The method name is what callers use over D-Bus, so it has to keep this exact spelling. Being
    // a public slot is what lets ExportAllSlots publish it.
    bool GetActive() { return active; }
};

// Whether the session is locked: logind's word first, else the screen
// saver's, else nobody can tell.
class DBusSessionLockTest : public QObject {
    Q_OBJECT

    PrivateBus m_bus;

private Q_SLOTS:
    void initTestCase()
    {
        QString why;
        // A skip in initTestCase skips the whole class, so a machine that cannot start a bus
        // reports no failures.
        if (!m_bus.start(&why))
            QSKIP(qPrintable(why));
    }

    void lock_data()
    {
        QTest::addColumn<QString>("logind");   // "locked", "unlocked", "-": absent
        QTest::addColumn<QString>("saver");    // "active", "idle", "-": absent
        QTest::addColumn<QString>("expected"); // "locked", "unlocked", "unknown"
        QTest::newRow("logind locked") << "locked" << "idle" << "locked";
        // The two sources disagree here, which is what shows the order: an active screen saver
        // must not override an unlocked session.
        QTest::newRow("logind unlocked wins") << "unlocked" << "active" << "unlocked";
        QTest::newRow("screen saver up") << "-" << "active" << "locked";
        QTest::newRow("screen saver down") << "-" << "idle" << "unlocked";
        QTest::newRow("nobody answers") << "-" << "-" << "unknown";
    }
    void lock()
    {
        QFETCH(QString, logind);
        QFETCH(QString, saver);
        QFETCH(QString, expected);
        QDBusConnection services = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("services"));
        FakeLogindSession session;
        session.locked = logind == QLatin1String("locked");
        FakeScreenSaver screenSaver;
        screenSaver.active = saver == QLatin1String("active");
        // For "-" neither object nor name is registered, so the fake's default of false never
        // reaches the bus and absence stays distinct from "unlocked".
        if (logind != QLatin1String("-")) {
            QVERIFY(services.registerObject(QStringLiteral("/org/freedesktop/login1/session/auto"), &session,
                                            QDBusConnection::ExportAllProperties));
            QVERIFY(services.registerService(QStringLiteral("org.freedesktop.login1")));
        }
        if (saver != QLatin1String("-")) {
            QVERIFY(services.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &screenSaver,
                                            QDBusConnection::ExportAllSlots));
            QVERIFY(services.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
        }

        // Both connections lead to the same private bus. They need different names because Qt
        // hands back the existing connection when a name is used again.
        DBusSessionLock lock(QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("system")),
                             QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("session")));
        // The fakes live in this thread, so its event loop has to run while waiting or they could
        // not reply.
        const std::optional<bool> locked = AsyncWait::wait(lock.isLocked());
        const QString got = !locked ? QStringLiteral("unknown") : *locked ? QStringLiteral("locked") : QStringLiteral("unlocked");
        QCOMPARE(got, expected);

        // Names a row never registered are released as well; that call merely returns false, so
        // the cleanup needs no conditions.
        for (const char *name : {"org.freedesktop.login1", "org.freedesktop.ScreenSaver"})
            services.unregisterService(QString::fromLatin1(name));
        services.unregisterObject(QStringLiteral("/org/freedesktop/login1/session/auto"));
        services.unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
        for (const char *name : {"services", "system", "session"})
            QDBusConnection::disconnectFromBus(QString::fromLatin1(name));
    }
};

VORLIX_TEST_MAIN_CORE(DBusSessionLockTest)
#include "DBusSessionLockTest.moc"
