/*
 * Checks how a production unit pointing at a development home is recognised and repaired, and how
 * test units left behind by such homes are stopped. The code under test receives its marker lookup
 * and its service commands as functions, so the tests can pass fakes that answer from fixed text
 * and record the commands. Unit files and markers for the repair are real files in a temporary
 * home.
 */
#include "support/TestMain.h"

#include <DaemonProvisionCore/DevHomeMigration.h>

#include <Platform/AtomicFileWriter.h>

#include <QFile>

using namespace DevHomeMigration;
using LaunchctlResult = DesktopIsolation::LaunchctlResult;

namespace {

// Holds just the lines the detection needs; the quoted Environment value is the part that varies
// between tests.
QString unit(const QString &home)
{
    return QStringLiteral("[Service]\nExecStart=/x/vorlix daemon start\nEnvironment=\"VORLIX_HOME=%1\"\n").arg(home);
}

// Stands for a development home without a creator marker, which is the case that may be repaired.
std::optional<QString> noMarker(const QString &) { return std::nullopt; }

} // namespace

class DevHomeMigrationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void detection();
    void repairsPoisonedUnit();
    void stopsStaleTestUnits();
};

void DevHomeMigrationTest::detection()
{
    const QString home = TempHome::current()->home();
    const QString root = devHomeRoot(home);
    // The base case that is detected. The checks after it each vary the input, mostly in one
    // point, to show what prevents detection.
    const auto found = poisoned(unit(root + QStringLiteral("/a")), home, noMarker, false);
    QVERIFY(found);
    QCOMPARE(found->devHome, root + QStringLiteral("/a"));
    QVERIFY(found->label.startsWith(QLatin1String(testLabelPrefix)));
    QVERIFY(!poisoned(unit(root + QStringLiteral("/a")), home, noMarker, true));  // canonical daemon installed
    // A creator marker means that somebody still uses the development home.
    QVERIFY(!poisoned(unit(root + QStringLiteral("/a")), home,
                      [](const QString &) { return std::optional<QString>(QStringLiteral("me")); }, false));
    QVERIFY(!poisoned(unit(home + QStringLiteral("/.vorlix")), home, noMarker, false));  // production home
    QVERIFY(!poisoned(unit(root), home, noMarker, false));                              // the root itself
    // The path is normalised before it is compared and reported, so "/x/../b" below the root comes
    // out as "/b".
    QCOMPARE(poisoned(unit(root + QStringLiteral("/x/../b")), home, noMarker, false)->devHome, root + QStringLiteral("/b"));
    // Without VORLIX_HOME there is no home to judge, so the unit is left alone.
    QVERIFY(!poisoned(QStringLiteral("[Service]\nExecStart=/x daemon start\n"), home, noMarker, false));
}

void DevHomeMigrationTest::repairsPoisonedUnit()
{
    const QString home = TempHome::current()->home();
    const QString devHome = devHomeRoot(home) + QStringLiteral("/dev1");
    const QString unitPath = productionUnitPath(home);
    QStringList calls;
    // Records each command and reports success with exit code 0 and no output.
    auto run = [&calls](const QStringList &args) {
        calls.append(args.join(QLatin1Char(' ')));
        return LaunchctlResult{0, {}};
    };
    QVERIFY(AtomicFileWriter::write(unitPath, unit(devHome).toUtf8(), 0644, 0755));
    QVERIFY(AtomicFileWriter::write(devHome + QStringLiteral("/.vorlix-creator"), "alice", 0644, 0755));
    // While the marker exists the call must change nothing: the unit file stays and no command is
    // run.
    QVERIFY(!migrateIfPoisoned(home, run));  // a live development setup
    QVERIFY(QFile::exists(unitPath));
    QVERIFY(calls.isEmpty());
    // Only the marker is removed between the two calls, so the different outcome must come from
    // it.
    QVERIFY(QFile::remove(devHome + QStringLiteral("/.vorlix-creator")));
    const auto repaired = migrateIfPoisoned(home, run);
    QVERIFY(repaired);
    QCOMPARE(repaired->devHome, devHome);
    // Exactly one command is expected, the stop of the production service, and the unit file is
    // gone afterwards.
    QCOMPARE(calls, QStringList{QStringLiteral("stop com.vorlix.daemon.service")});
    QVERIFY(!QFile::exists(unitPath));
}

void DevHomeMigrationTest::stopsStaleTestUnits()
{
    // The status dot that systemctl puts before a failed unit is skipped, the ".service" ending is
    // dropped, and the production unit, which lacks ".test.", is left out.
    QCOMPARE(loadedTestLabels(QStringLiteral("com.vorlix.daemon.test.aa.service loaded active running Vorlix\n"
                                             "● com.vorlix.daemon.test.bb.service loaded failed failed x\n"
                                             "com.vorlix.daemon.service loaded active running Vorlix\n")),
             (QStringList{QStringLiteral("com.vorlix.daemon.test.aa"), QStringLiteral("com.vorlix.daemon.test.bb")}));
    // The program is the path= field up to the blank before the semicolon, without the arguments
    // in argv[].
    QCOMPARE(launchdProgram(QStringLiteral("ExecStart={ path=/h/dev/bin/vorlix ; argv[]=/h/dev/bin/vorlix daemon start ; }")),
             std::optional<QString>(QStringLiteral("/h/dev/bin/vorlix")));

    const QString home = TempHome::current()->home();
    const QString root = devHomeRoot(home);
    QStringList stops;
    // Plays three loaded test units: aa runs from an unmarked development home, bb from outside
    // the root, and cc from a home that has a marker. Only aa is stale.
    auto run = [&](const QStringList &args) -> LaunchctlResult {
        if (args.first() == QLatin1String("list-units"))
            return {0, QStringLiteral("com.vorlix.daemon.test.aa.service x\ncom.vorlix.daemon.test.bb.service x\n"
                                      "com.vorlix.daemon.test.cc.service x\n")};
        if (args.first() == QLatin1String("show")) {
            const QString program = args.at(1).contains(QLatin1String(".aa."))   ? root + QStringLiteral("/one/bin/vorlix")
                                    : args.at(1).contains(QLatin1String(".bb.")) ? QStringLiteral("/opt/vorlix")
                                                                                 : root + QStringLiteral("/live/bin/vorlix");
            return {0, QStringLiteral("ExecStart={ path=%1 ; argv[]=%1 daemon start ; }\n").arg(program)};
        }
        // Whatever is neither a listing nor a query lands here, so an unexpected command would
        // also fail the last comparison.
        stops.append(args.join(QLatin1Char(' ')));
        return {0, {}};
    };
    auto marker = [&](const QString &devHome) {
        // The marker is looked up by home folder, which has to be derived from the program path by
        // dropping "/bin/vorlix".
        return devHome.endsWith(QLatin1String("/live")) ? std::optional<QString>(QStringLiteral("bob")) : std::nullopt;
    };
    // The result holds labels without ".service", while the recorded stop command names the full
    // unit.
    QCOMPARE(bootoutStaleTestJobs(home, marker, run), QStringList{QStringLiteral("com.vorlix.daemon.test.aa")});
    QCOMPARE(stops, QStringList{QStringLiteral("stop com.vorlix.daemon.test.aa.service")});
}

VORLIX_TEST_MAIN_CORE(DevHomeMigrationTest)
#include "DevHomeMigrationTest.moc"
