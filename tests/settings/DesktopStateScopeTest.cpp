/*
 * Checks the choice of state directory first as a plain function, then in real processes. The
 * table tests pass resolve a made-up environment, process id and temporary folder, so their
 * results do not depend on the machine. The installed-copy test feeds launch safety's answer into
 * resolve, tying the two rules together. The last tests look at the scope this test process got
 * for itself and start the built app as a child, to see that a refusal really stops it and leaves
 * its home untouched.
 */
#include "support/TestMain.h"

#include <Settings/MacTerminalWallpaperStorage.h>
#include <DesktopIsolationCore/DesktopIsolation.h>
#include <Supervision/DesktopLaunchSafety.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

// Which desktop state directory an instance runs in: a test host its own
// throw-away folder, then the state folder named in the environment, then
// an alias home's "desktop-state", then the installed copy's data folder;
// anything else is refused and the process ends with status 1.
class DesktopStateScopeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void resolve_data()
    {
        QTest::addColumn<QStringList>("environment");  // KEY=value
        QTest::addColumn<bool>("isTest");
        QTest::addColumn<bool>("isProduction");
        QTest::addColumn<QString>("expected");  // kind:directory, or "blocked"

        const QStringList none;
        // Both the state folder and the production flag are set, and the test host still wins. Its
        // folder is built from the temporary folder and the process id that resolve() passes in:
        // /tmp/t and 4242.
        QTest::newRow("test host ignores the state folder")
            << QStringList{"VORLIX_DESKTOP_STATE_DIR=/s"} << true << true << "test:/tmp/t/vorlix-desktop-test-4242";
        // The spaces around /s must survive, as the value is not trimmed. No "desktop-state" is
        // appended either, unlike with the aliases, and VORLIX_HOME loses although it is set.
        QTest::newRow("state folder, taken as it stands")
            << QStringList{"VORLIX_DESKTOP_STATE_DIR= /s ", "VORLIX_HOME=/h"} << false << false << "isolated: /s ";
        QTest::newRow("an empty state folder counts as unset")
            << QStringList{"VORLIX_DESKTOP_STATE_DIR=", "SMOKE_HOME=/smoke"} << false << false
            << "isolated:/smoke/desktop-state";
        // The winner is listed last on purpose of the check: precedence belongs to the key, not to
        // its place in the list.
        QTest::newRow("aliases: VORLIX_HOME first")
            << QStringList{"SMOKE_HOME=/smoke", "MOSSY_LANTERN_HOME=/mossy", "VORLIX_HOME=/h"} << false << false
            << "isolated:/h/desktop-state";
        QTest::newRow("aliases: MOSSY_LANTERN_HOME before SMOKE_HOME")
            << QStringList{"SMOKE_HOME=/smoke", "MOSSY_LANTERN_HOME=/mossy"} << false << false
            << "isolated:/mossy/desktop-state";
        QTest::newRow("aliases: VORLIX_DEBUG_DIR") << QStringList{"VORLIX_DEBUG_DIR=/dbg", "SMOKE_HOME=/s"} << false
                                                   << false << "isolated:/dbg/desktop-state";
        QTest::newRow("an alias wins over production") << QStringList{"SMOKE_HOME=/s"} << false << true
                                                       << "isolated:/s/desktop-state";
        // Nothing follows the colon: for production the resolved directory is an empty string, so
        // code that uses the scope cannot take it as a path.
        QTest::newRow("installed copy, nothing set") << none << false << true << "production:";
        // This key names no directory, so setting it alone does not allow a start.
        QTest::newRow("anything else is refused") << QStringList{"VORLIX_DESKTOP_ISOLATED=1"} << false << false
                                                  << "blocked";
    }
    void resolve()
    {
        QFETCH(QStringList, environment);
        QFETCH(bool, isTest);
        QFETCH(bool, isProduction);
        QFETCH(QString, expected);
        QProcessEnvironment env;
        // Splits at the first "=" only, so a value may hold more of them.
        // "VORLIX_DESKTOP_STATE_DIR=" puts in the key with an empty value, which is the
        // set-but-empty case of the table.
        for (const QString &pair : environment)
            env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        const DesktopStateScope::Resolution resolution =
            DesktopStateScope::resolve(env, isTest, 4242, isProduction, QStringLiteral("/tmp/t"));
        if (expected == QLatin1String("blocked")) {
            // A refused resolution has no scope to look at, so this branch has to return before
            // allowed is dereferenced below.
            QVERIFY(!resolution.allowed);
            QCOMPARE(resolution.blocked, DesktopStateScope::blockedMessage());
            return;
        }
        QVERIFY(resolution.allowed);
        // Indexed by the number of the Kind value, so the order must follow the enum. Reordering
        // the enumerators without this list would give the wrong names.
        static const char *const kinds[] = {"isolated", "test", "production"};
        QCOMPARE(QString::fromLatin1(kinds[int(resolution.allowed->kind())]) + QLatin1Char(':')
                     + resolution.allowed->directory(),
                 expected);
    }

    // The installed-copy rule is launch safety's: only the production app in
    // the user's Applications folder (or a system install, or a release
    // build) counts as production.
    void installedCopy_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("production");
        const QString id = QLatin1String(DesktopIsolation::productionBundleIdentifier);
        // The channel is "dev", so it is the place under the home's Applications folder that makes
        // this copy count.
        QTest::newRow("installed AppImage") << id << "dev" << "/home/u/Applications/VorlixDesktop.AppImage" << true;
        QTest::newRow("release build anywhere") << id << "release" << "/home/u/src/VorlixDesktop" << true;
        // The channel is compared with case. The path lies outside Applications, so nothing else
        // could make this row count as production.
        QTest::newRow("release differs in case") << id << "Release" << "/home/u/src/VorlixDesktop" << false;
        QTest::newRow("development build in the tree") << id << "dev" << "/home/u/src/build/VorlixDesktop" << false;
        // Both the channel and the folder would qualify; the identifier alone rules it out.
        QTest::newRow("another app's id") << "com.example.other" << "release" << "/home/u/Applications/x" << false;
    }
    void installedCopy()
    {
        QFETCH(QString, identifier);
        QFETCH(QString, channel);
        QFETCH(QString, path);
        QFETCH(bool, production);
        const bool installed =
            DesktopLaunchSafety::isInstalledCopy(identifier, channel, path, QStringLiteral("/home/u"));
        QCOMPARE(installed, production);
        // With an empty environment and no test host, the installed flag is the only thing left
        // that can allow a start, so allowed must equal the expected column.
        const DesktopStateScope::Resolution resolution =
            DesktopStateScope::resolve({}, false, 1, installed, QStringLiteral("/tmp"));
        QCOMPARE(bool(resolution.allowed), production);
    }

    void messageNamesEveryKey()
    {
        const QString message = DesktopStateScope::blockedMessage();
        QVERIFY(message.startsWith(QLatin1String("VorlixDesktop refuses to start: this is a non-production instance")));
        // It names this system's places: the installed AppImage and the data folder.
        QVERIFY(message.contains(QLatin1String("~/Applications/VorlixDesktop.AppImage")));
        QVERIFY(message.contains(QLatin1String("$XDG_DATA_HOME")));
        // That is the macOS name for the data folder and would mislead a reader on this system.
        QVERIFY(!message.contains(QLatin1String("Application Support")));
        // The line break and the two spaces after it are part of the match, so the aliases must
        // follow on an indented line of their own.
        QVERIFY(message.contains(QStringLiteral("  VORLIX_DESKTOP_STATE_DIR (canonical \u2014 points directly at the state dir)\n  ")));
        // These are the alias keys that resolve_data covers. A change to the keys has to reach the
        // message, this text and that table together.
        QVERIFY(message.endsWith(QStringLiteral(
            "VORLIX_HOME, MOSSY_LANTERN_HOME, VORLIX_DEBUG_DIR, SMOKE_HOME (aliases \u2014 get a desktop-state/ subdir appended)")));
    }

    void scopeIsTheSameOnEveryRead()
    {
        const MacTerminalWallpaperStorage::Scope first = MacTerminalWallpaperStorage::scope();
        QCOMPARE(MacTerminalWallpaperStorage::scope(), first);
        QCOMPARE(first.kind(), DesktopStateScope::Kind::test);
        // The same name pattern as the 4242 row, now with the live process id, so test programs
        // running side by side get separate folders.
        QVERIFY(first.directory().endsWith(QStringLiteral("/vorlix-desktop-test-")
                                           + QString::number(QCoreApplication::applicationPid())));
        // The path must exist as a directory once stateDirectory has returned it, not merely be a
        // well-formed name.
        QVERIFY(QFileInfo(MacTerminalWallpaperStorage::stateDirectory(first)).isDir());
    }

    // The built app, started with nothing in its environment but a home in
    // the test's folder, is a development build outside any isolation: it
    // refuses to start, says why and ends with status 1.
    void refusedStartExitsWithOne()
    {
        const QString home = TempHome::current()->path(QStringLiteral("refused-home"));
        QVERIFY(QDir().mkpath(home));
        QProcess app;
        // "env -i" drops the inherited environment. Without it, a state folder or alias set for
        // the test run would reach the app and let it start.
        app.start(QStringLiteral("/usr/bin/env"),
                  {QStringLiteral("-i"), QStringLiteral("HOME=") + home, QStringLiteral(VORLIX_APP)});
        // An app that wrongly started would go on running, so the wait would time out and fail
        // here.
        QVERIFY(app.waitForFinished(30000));
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 1);
        // Decoded as UTF-8 because the message contains em dashes, which another encoding could
        // garble and so break the match.
        QVERIFY(QString::fromUtf8(app.readAllStandardError()).contains(DesktopStateScope::blockedMessage()));
        // Nothing was written under the home it was given.
        QVERIFY(QDir(home).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
    }
};

VORLIX_TEST_MAIN_CORE(DesktopStateScopeTest)
#include "DesktopStateScopeTest.moc"
