/*
 * Runs the forced daemon reload with scripted effects in place of a service manager and a clock,
 * then compares what it did with a table. sequence_data gives each row's starting state and
 * expected counts; sequence copies the state into a ScriptedManager and passes its lambdas to
 * DaemonReload::run. The lambdas share the manager's fields, so a kick can change what a later
 * load check answers. Pauses are recorded and not waited for, which keeps the long retry rows
 * quick.
 */
#include "support/TestMain.h"

#include <Supervision/DaemonReload.h>

#include <QTest>

using namespace std::chrono_literals;

// The forced reload's sequence over a scripted service manager: what it
// stops, starts and repairs, the phase lines, and when it gives up.
class DaemonReloadTest : public QObject {
    Q_OBJECT

private slots:
    void sequence_data();
    void sequence();
};

namespace {
// A service manager whose job loads at a given kick (0: never).
struct ScriptedManager {
    bool loaded = false;
    bool loadWorks = false;
    int loadedAtKick = 0;
    int installRunningChecks = 0;
    bool unitExists = true;

    int unloads = 0;
    int loads = 0;
    int kicks = 0;
    int unitInstalls = 0;
    QList<std::chrono::milliseconds> sleeps;
    QStringList phases;
    QStringList errors;

    DaemonReload::Effects effects()
    {
        DaemonReload::Effects e;
        // Compares the value before the decrement: 3 answers true three times, then false, and a
        // count below zero stays false.
        e.installRunning = [this] { return installRunningChecks-- > 0; };
        e.unitExists = [this] { return unitExists; };
        e.installUnit = [this] { ++unitInstalls; };
        e.isLoaded = [this] { return loaded; };
        e.unload = [this] {
            ++unloads;
            loaded = false;
        };
        // A successful load leaves loaded as it was; in this script a kick is what makes the job
        // appear, so the two results can be set apart.
        e.load = [this] {
            ++loads;
            return loadWorks;
        };
        e.kick = [this] {
            ++kicks;
            // kicks is at least 1 here, so loadedAtKick 0 can't match and the job stays unloaded.
            if (kicks == loadedAtKick)
                loaded = true;
        };
        e.sleep = [this](std::chrono::milliseconds pause) { sleeps << pause; };
        e.phaseLine = [this](const QString &line) {
            QVERIFY2(line.contains(QLatin1String(" elapsedMs=")), qPrintable(line));
            // Keeps the phase name alone, since the elapsed time differs from run to run.
            phases << line.section(QLatin1Char(' '), 0, 0);
        };
        e.standardError = [this](const QString &line) { errors << line; };
        return e;
    }
};
} // namespace

void DaemonReloadTest::sequence_data()
{
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("loadWorks");
    QTest::addColumn<int>("loadedAtKick");
    QTest::addColumn<int>("installRunningChecks");
    QTest::addColumn<bool>("unitExists");
    QTest::addColumn<int>("unloads");
    QTest::addColumn<int>("loads");
    QTest::addColumn<int>("kicks");
    QTest::addColumn<int>("repairPasses");
    QTest::addColumn<QString>("standardError");

    QTest::newRow("not loaded: no bootout, loaded after the kickstart")
        << false << true << 1 << 0 << true << 0 << 1 << 1 << 0 << QString();
    QTest::newRow("loaded job is booted out first")
        << true << true << 1 << 0 << true << 1 << 1 << 1 << 0 << QString();
    // A round of bootstrapping makes four attempts at most, and the kick follows even when they
    // all fail.
    QTest::newRow("four failed bootstraps still kick and print")
        << false << false << 1 << 0 << true << 0 << 4 << 1 << 0 << QString();
    // Kick 1 belongs to the first round and kicks 2 and 3 to the repair passes, so the job loads
    // in pass 2.
    QTest::newRow("loads on the second repair pass")
        << false << true << 3 << 0 << true << 0 << 3 << 3 << 2
        << QStringLiteral("[daemon-reload] \u2713 job loaded after 2 repair pass(es)\n");
    // Four rounds, the first and three repairs: 4 x 4 = 16 loads and 4 kicks.
    QTest::newRow("never loads: gives up after three passes")
        << false << false << 0 << 0 << true << 0 << 16 << 4 << 3
        << QStringLiteral("[daemon-reload] \u2717 job still not loaded after 3 repair pass(es) \u2014 giving up this "
                          "cycle\n");
    QTest::newRow("waits for a service installation under way, writes a missing unit")
        << false << true << 1 << 3 << false << 0 << 1 << 1 << 0 << QString();
}

void DaemonReloadTest::sequence()
{
    QFETCH(bool, loaded);
    QFETCH(bool, loadWorks);
    QFETCH(int, loadedAtKick);
    QFETCH(int, installRunningChecks);
    QFETCH(bool, unitExists);
    ScriptedManager manager;
    manager.loaded = loaded;
    manager.loadWorks = loadWorks;
    manager.loadedAtKick = loadedAtKick;
    manager.installRunningChecks = installRunningChecks;
    manager.unitExists = unitExists;

    const DaemonReload::Result result = DaemonReload::run(manager.effects());

    QTEST(manager.unloads, "unloads");
    QTEST(manager.loads, "loads");
    QTEST(manager.kicks, "kicks");
    QTEST(result.repairPasses, "repairPasses");
    QCOMPARE(result.loaded, loadedAtKick != 0);
    QCOMPARE(manager.unitInstalls, unitExists ? 0 : 1);
    QFETCH(QString, standardError);
    QCOMPARE(manager.errors, standardError.isEmpty() ? QStringList() : QStringList{standardError});
    QCOMPARE(manager.phases,
             (QStringList{QStringLiteral("phase=reload.begin"), QStringLiteral("phase=reload.install-wait.end"),
                          QStringLiteral("phase=reload.plist.end"), QStringLiteral("phase=reload.bootout.end"),
                          QStringLiteral("phase=reload.bootstrap.end"), QStringLiteral("phase=reload.kickstart.end"),
                          QStringLiteral("phase=reload.repair.end")}));
    // Every failed bootstrap is followed by its pause; a running installation is
    // looked at every 0.2 s.
    const int failedLoads = loadWorks ? 0 : manager.loads;
    // In the row with 16 failed loads this expects 16 pauses, so the last attempt of a round
    // pauses too.
    QCOMPARE(manager.sleeps.count(DaemonReload::bootstrapRetryPause), failedLoads);
    // Three true answers give two pauses: one of them costs no step.
    QCOMPARE(manager.sleeps.count(DaemonReload::installWaitStep), qMax(0, installRunningChecks - 1));
}

VORLIX_TEST_MAIN_CORE(DaemonReloadTest)
#include "DaemonReloadTest.moc"
