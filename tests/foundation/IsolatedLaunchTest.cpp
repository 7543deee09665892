// Starts the built app as an isolated instance and checks what it sets up.
#include "support/StallCause.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

namespace {

// Starts from the test's own environment and points both home variables into the given folder, so
// what the app writes under them can be found there. The smoke variable makes the app end by
// itself; fullStartWritesNoHangRecord takes it out again.
QProcessEnvironment isolatedEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("VORLIX_HOME"), home + QStringLiteral("/.vorlix-dev"));
    env.insert(QStringLiteral("VORLIX_DESKTOP_ISOLATED"), QStringLiteral("1"));
    env.insert(QStringLiteral("VORLIX_DESKTOP_BUILD_SMOKE"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("DAEMON_TOKEN"), QStringLiteral("must-not-leak"));
    return env;
}

// Mode 0700 as Qt reports it for one's own folder, with the owner flags and the current user flags
// both set.
QFileDevice::Permissions ownerOnly()
{
    return QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser
        | QFileDevice::WriteUser | QFileDevice::ExeUser;
}

} // namespace

class IsolatedLaunchTest : public QObject {
    Q_OBJECT

private slots:
    // With home H, the state folder is H/.vorlix-dev/desktop-isolated when the app derives it, and
    // H/run/state when VORLIX_DESKTOP_STATE_DIR names it.
    void writesIsolationRecordAndPrivateFolders_data()
    {
        QTest::addColumn<bool>("chosenState");
        QTest::newRow("derived state folder") << false;
        QTest::newRow("launcher's state folder") << true;
    }
    void writesIsolationRecordAndPrivateFolders()
    {
        QFETCH(bool, chosenState);
        const QString home = TempHome::current()->path(QStringLiteral("iso-account-%1").arg(chosenState));
        QVERIFY(QDir().mkpath(home));
        // Noted before the launch, to show at the end that narrowing the app's own folders did not
        // touch the home above them.
        const QFileDevice::Permissions homeMode = QFile::permissions(home);
        QProcessEnvironment env = isolatedEnvironment(home);
        const QString state = chosenState ? home + QStringLiteral("/run/state")
                                          : home + QStringLiteral("/.vorlix-dev/desktop-isolated");
        if (chosenState)
            env.insert(QStringLiteral("VORLIX_DESKTOP_STATE_DIR"), state);
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(VORLIX_APP), {});
        QVERIFY(app.waitForStarted(10000));
        // Read while the process runs, because QProcess gives 0 once it has ended. The record must
        // hold this same id.
        const qint64 pid = app.processId();
        QVERIFY(app.waitForFinished(30000));
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);

        QFile file(state + QStringLiteral("/isolation.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        const auto json = nlohmann::json::parse(text.toStdString());
        std::vector<std::string> keys;
        qsizetype lastAt = -1;
        for (auto it = json.begin(); it != json.end(); ++it) {
            keys.push_back(it.key());
            // nlohmann::json sorts an object's keys as it parses, so the loop order says nothing
            // about the file. Finding each quoted key further on in the raw text than the one
            // before proves that the file itself is sorted.
            const qsizetype at = text.indexOf(QByteArray("\"") + it.key().c_str() + "\"");
            QVERIFY(at > lastAt);  // in sorted order in the file itself
            lastAt = at;
        }
        // The complete list: a key added to or dropped from the record fails here.
        QCOMPARE(keys, (std::vector<std::string>{"accountHome", "appHome", "launchLabel", "pid", "preferences",
                                                 "sealed", "tmuxSocketDirectory", "vorlixHome"}));
        QCOMPARE(json["accountHome"].get<std::string>(), home.toStdString());
        QVERIFY(json["sealed"].get<bool>());
        QVERIFY(QString::fromStdString(json["launchLabel"].get<std::string>()).startsWith(QStringLiteral("com.vorlix.daemon.test.")));
        QCOMPARE(json["pid"].get<qint64>(), pid);

        const QString tmux = QString::fromStdString(json["tmuxSocketDirectory"].get<std::string>());
        QCOMPARE(QString::fromStdString(json["preferences"].get<std::string>()), state + QStringLiteral("/preferences.ini"));
        for (const QString &folder : {state, tmux})
            QCOMPARE(QFile::permissions(folder), ownerOnly());
        // The HOME it was started with is not changed.
        QCOMPARE(QFile::permissions(home), homeMode);
        // This folder's place is known only from the record, so it is removed here by name.
        QDir(tmux).removeRecursively();
    }

    void fullStartWritesNoHangRecord()
    {
        // A full start (no smoke short cut): building the main window and its
        // first frame block the main thread for a while, which is start-up,
        // not a hang.
        const QString home = TempHome::current()->path(QStringLiteral("iso-full-start"));
        QVERIFY(QDir().mkpath(home));
        QProcessEnvironment env = isolatedEnvironment(home);
        env.remove(QStringLiteral("VORLIX_DESKTOP_BUILD_SMOKE"));
        QProcess app;
        app.setProcessEnvironment(env);
        // Either empty or a command to run the app through: its first word becomes the program,
        // and its other words go before the app's path as arguments.
        const QStringList ahead = StallCause::aheadOfOtherWork();
        if (ahead.isEmpty())
            app.start(QStringLiteral(VORLIX_APP), {});
        else
            app.start(ahead.constFirst(), ahead.mid(1) + QStringList{QStringLiteral(VORLIX_APP)});
        QVERIFY(app.waitForStarted(10000));
        // Made as soon as the process id is known, well before the log is judged, because
        // ownStalls has to tell the app's stalls from those of a busy machine.
        const StallCause stalls(app.processId());
        QByteArray errors;
        QVERIFY(TestWait::until(
            [&] {
                // Each read empties the process's buffer, so the pieces are added up. The wait
                // also ends if the app dies, and the check after it then fails at once with the
                // output so far instead of running out the 60 s.
                errors += app.readAllStandardError();
                return errors.contains("STARTUP main window first frame") || app.state() == QProcess::NotRunning;
            },
            60000));
        QVERIFY2(errors.contains("STARTUP main window first frame"), errors.constData());
        // A capture would sample the process and log its stall within seconds.
        TestWait::run(4000);
        app.terminate();
        QVERIFY(app.waitForFinished(20000));
        // Picks up what was written while the app shut down, so the check below covers the whole
        // run.
        errors += app.readAllStandardError();
        // Nothing waited on an event loop before the application object existed.
        QVERIFY2(!errors.contains("QEventLoop: Cannot be used without QApplication"), errors.constData());
        // A record is the app's fault unless the machine kept its main thread
        // waiting for a CPU.
        QFile record(home + QStringLiteral("/.vorlix-dev/diagnostics-hang.log"));
        // No log file is the normal good case and gives an empty string, with no stalls to judge.
        const QString hangLog = record.open(QIODevice::ReadOnly) ? QString::fromUtf8(record.readAll()) : QString();
        const QString own = stalls.ownStalls(hangLog);
        QVERIFY2(own.isEmpty(), qPrintable(own + hangLog.left(8000)));
    }

    void requiredSealOnProductionIdentifierRefusesToStart()
    {
        const QString home = TempHome::current()->path(QStringLiteral("iso-refused"));
        QVERIFY(QDir().mkpath(home));
        QProcessEnvironment env = isolatedEnvironment(home);
        env.insert(QStringLiteral("VORLIX_DESKTOP_REQUIRE_SEALED"), QStringLiteral("1"));
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(VORLIX_APP), {});
        QVERIFY(app.waitForFinished(30000));
        // The refusal has three marks: a failing exit code, the reason on standard error, and no
        // .vorlix-dev folder. The last shows that the app gave up before it set up anything in its
        // home.
        QVERIFY(app.exitCode() != 0);
        QVERIFY(app.readAllStandardError().contains("VORLIX_DESKTOP_REQUIRE_SEALED=1 but this bundle carries the production identifier"));
        QVERIFY(!QFileInfo::exists(home + QStringLiteral("/.vorlix-dev")));
    }
};

VORLIX_TEST_MAIN_CORE(IsolatedLaunchTest)
#include "IsolatedLaunchTest.moc"
