/*
 * Checks when SessionBus::preventAutolaunch() changes DBUS_SESSION_BUS_ADDRESS: with neither an
 * address nor a bus socket it sets "disabled:" and returns true, otherwise it leaves the variable
 * as it was and returns false. Each row builds its environment in a TempHome of its own.
 */
#include "support/TestMain.h"

#include <Platform/SessionBus.h>

#include <QLocalServer>

// Whether the app keeps the D-Bus libraries from starting a session bus.
class SessionBusTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void autolaunchIsPreventedOnlyWithoutABus_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("busSocket");
        QTest::addColumn<QString>("expected");
        QTest::newRow("address given") << "unix:path=/run/user/1000/bus" << false << "unix:path=/run/user/1000/bus";
        QTest::newRow("bus in the runtime folder") << "" << true << "";
        QTest::newRow("no bus anywhere") << "" << false << "disabled:";
    }
    void autolaunchIsPreventedOnlyWithoutABus()
    {
        QFETCH(QString, address);
        QFETCH(bool, busSocket);
        QFETCH(QString, expected);
        TempHome scoped;
        if (address.isEmpty())
            scoped.unsetEnv("DBUS_SESSION_BUS_ADDRESS");
        else
            scoped.setEnv("DBUS_SESSION_BUS_ADDRESS", address);
        // Stands in for the bus; it must stay in scope until the checks are done, since the socket
        // goes when the server is destroyed.
        QLocalServer bus;
        if (busSocket)
            QVERIFY(bus.listen(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/bus")));
        QCOMPARE(SessionBus::preventAutolaunch(), expected == QLatin1String("disabled:"));
        QCOMPARE(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), expected);
    }
};

VORLIX_TEST_MAIN_CORE(SessionBusTest)
#include "SessionBusTest.moc"
