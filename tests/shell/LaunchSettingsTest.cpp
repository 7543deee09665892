#include "support/TempHome.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <DesktopIsolationCore/UserDefaults.h>
#include <Account/AccountSession.h>
#include <Account/ActiveMachineStore.h>
#include <Account/RelaySettings.h>
#include <Routing/AgentPermissionManager.h>
#include <Shell/AutostartLoginItemService.h>
#include <Shell/FirstLaunchChoice.h>
#include <Shell/FirstLaunchPresentationCoordinator.h>
#include <Shell/LaunchAtLoginSettings.h>
#include <Shell/LaunchLocationGuard.h>
#include <Shell/WindowLaunchSettings.h>
#include <AgentPermissionCore/AgentPermissionInstaller.h>
#include <TrackedMutationCore/InstallManifest.h>
#include <TrackedMutationCore/TrackedMutation.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// A login-item double that records calls and can be told to fail.
struct RecordingService : LoginItemService {
    // Raw status as the settings read it: 1 is enabled, 2 awaits approval. A successful register
    // sets 1, a successful unregister 0.
    int status = 0;
    int registers = 0;
    int unregisters = 0;
    // Text of the error that both calls throw; while it is empty they succeed.
    QString failWith;
    void registerItem() override
    {
        // Counted before the throw, so failed attempts are included in the totals the tests
        // compare.
        ++registers;
        if (!failWith.isEmpty())
            throw LoginItemError(failWith);
        status = 1;
    }
    void unregisterItem() override
    {
        ++unregisters;
        // Throws before the status changes, so after a failed unregister the item still reads as
        // enabled.
        if (!failWith.isEmpty())
            throw LoginItemError(failWith);
        status = 0;
    }
    int rawStatus() const override { return status; }
    bool isRecorded() const override { return status == 1; }
};

// A file URL, the form in which the settings record a bundle, whereas the autostart service takes
// a plain path.
const QString installedURL = QStringLiteral("file:///usr/bin/VorlixDesktop");

} // namespace

class LaunchSettingsTest : public QObject {
    Q_OBJECT
    // The targets of the login-item records of the home's install manifest.
    static QStringList loginRecords()
    {
        QFile file(TempHome::current()->vorlixHome() + QStringLiteral("/install-manifest.json"));
        QStringList targets;
        if (file.open(QIODevice::ReadOnly))
            for (const MutationRecord &record : InstallManifest::decode(file.readAll()).mutations)
                if (record.id == QLatin1String(AutostartLoginItemService::recordId))
                    targets << record.target;
        // A manifest that is absent or cannot be opened gives an empty list, the same as one
        // without login records.
        return targets;
    }
    // Each call names a new file (prefs-1.ini, then prefs-2.ini), so tests and rows do not see
    // each other's preferences. A test that reopens its preferences must call this once and keep
    // the path.
    QString prefs() const { return TempHome::current()->root() + QStringLiteral("/prefs-%1.ini").arg(++m_count); }
    mutable int m_count = 0;

private Q_SLOTS:
    void windowLaunchSetting()
    {
        const QString path = prefs();
        {
            // The inner scope destroys this store before the same path is opened again, so the
            // second half sees only what was saved.
            UserDefaults defaults(path);
            WindowLaunchSettings settings(defaults);
            QVERIFY(settings.isEnabled());
            QVERIFY(!defaults.contains(WindowLaunchSettings::key));  // nothing written at start
            QVERIFY(settings.shouldAutoOpen());
            // This flag belongs to one launch: it stops a second automatic opening without
            // touching the saved setting.
            settings.hasAutoOpenedThisLaunch = true;
            QVERIFY(!settings.shouldAutoOpen());
            settings.setEnabled(false);
        }
        UserDefaults reopened(path);
        WindowLaunchSettings next(reopened);
        QVERIFY(!next.isEnabled());
        // The new object starts with its per-launch flag clear, so the refusal here comes from the
        // saved setting alone.
        QVERIFY(!next.shouldAutoOpen());
    }

    void launchPolicy_data()
    {
        // Each row gives the state found at start-up and how many register calls the policy should
        // make from it, 0 or 1.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("preference");  // "", "true", "false"
        QTest::addColumn<QString>("recorded");
        QTest::addColumn<QString>("bundle");
        QTest::addColumn<QString>("skip");
        QTest::addColumn<int>("registers");
        QTest::newRow("first launch") << 0 << "" << "" << installedURL << "" << 1;
        // Status 3 is handled like 0: the policy registers.
        QTest::newRow("not found") << 3 << "" << "" << installedURL << "" << 1;
        // The saved "false" is respected even though the service still reports the item as
        // enabled.
        QTest::newRow("switched off") << 1 << "false" << "" << installedURL << "" << 0;
        // Already enabled, but recorded for another path, so this copy registers again and
        // replaces the recorded URL with its own.
        QTest::newRow("another copy registered") << 1 << "" << "file:///opt/Old/VorlixDesktop" << installedURL << ""
                                                 << 1;
        QTest::newRow("this copy registered") << 1 << "true" << installedURL << installedURL << "" << 0;
        // Registering again would not help while the user's approval is outstanding, so the policy
        // leaves this state alone.
        QTest::newRow("awaiting approval") << 2 << "" << "" << installedURL << "" << 0;
        // This row and the next two turn on location: a copy in Downloads or in a build folder
        // does not register itself, one in the home's Applications folder does. The home is the
        // /home/u passed to the policy.
        QTest::newRow("from Downloads") << 0 << "" << "" << "file:///home/u/Downloads/Vorlix.AppImage" << "" << 0;
        QTest::newRow("build folder") << 0 << "" << "" << "file:///work/build/VorlixDesktop" << "" << 0;
        QTest::newRow("Applications AppImage") << 0 << "" << "" << "file:///home/u/Applications/Vorlix.AppImage"
                                               << "" << 1;
        QTest::newRow("guard skipped") << 0 << "" << "" << installedURL << "1" << 0;
        // Only the value "1" switches the policy off here; "yes" counts as not set.
        QTest::newRow("guard other value") << 0 << "" << "" << installedURL << "yes" << 1;
    }
    void launchPolicy()
    {
        QFETCH(int, status);
        QFETCH(QString, preference);
        QFETCH(QString, recorded);
        QFETCH(QString, bundle);
        QFETCH(QString, skip);
        QFETCH(int, registers);
        UserDefaults defaults(prefs());
        // No choice yet is a missing key, which the policy treats differently from a stored false:
        // the first-launch row registers, the switched-off row does not.
        if (!preference.isEmpty())
            defaults.setValue(LaunchAtLoginSettings::ownerPreferenceKey, preference == QLatin1String("true"));
        if (!recorded.isEmpty())
            defaults.setValue(LaunchAtLoginSettings::recordedBundleURLKey, recorded);
        auto service = std::make_unique<RecordingService>();
        // Taken before the service is moved into the settings, which own it from then on. The
        // pointer is good only while the settings object lives.
        RecordingService *probe = service.get();
        probe->status = status;
        LaunchAtLoginSettings settings(std::move(service), defaults, bundle);
        QProcessEnvironment env;
        if (!skip.isEmpty())
            env.insert(QStringLiteral("VORLIX_SKIP_SINGLE_INSTANCE_GUARD"), skip);
        settings.applyLaunchPolicy(env, QStringLiteral("/home/u"));
        QCOMPARE(probe->registers, registers);
        // Rows that expect no registration are left out, since their recorded URL and status stay
        // as the row set them up.
        if (registers > 0) {
            QCOMPARE(defaults.value(LaunchAtLoginSettings::recordedBundleURLKey).toString(), bundle);
            QCOMPARE(settings.status(), LaunchAtLoginSettings::Status::enabled);
        }
        // Holds for the switched-off row too, whose item is enabled: start-up may add the login
        // item but does not take it away.
        QCOMPARE(probe->unregisters, 0);
    }

    void switchShowsRealStateAndWhyOnFailure()
    {
        UserDefaults defaults(prefs());
        auto service = std::make_unique<RecordingService>();
        RecordingService *probe = service.get();
        LaunchAtLoginSettings settings(std::move(service), defaults, installedURL);
        probe->failWith = QStringLiteral("Permission denied");
        settings.setEnabled(true);
        // The switch shows what the service reports, not what was asked for, so a failed register
        // leaves it off.
        QVERIFY(!settings.isEnabled());
        QCOMPARE(settings.lastErrorText(), QStringLiteral("Permission denied"));
        // The choice is saved although the register failed, so what the user wants and what is in
        // effect can differ.
        QCOMPARE(settings.ownerPreference(), std::optional<bool>(true));
        // The bundle URL is recorded only after a successful register. Recorded earlier, it would
        // claim a registration that never happened.
        QVERIFY(!defaults.contains(LaunchAtLoginSettings::recordedBundleURLKey));
        probe->failWith.clear();
        settings.setEnabled(true);
        QVERIFY(settings.isEnabled());
        QVERIFY(settings.lastErrorText().isEmpty());
        // A failed unregister keeps "off" as the choice and the real state on screen.
        probe->failWith = QStringLiteral("Read-only file system");
        settings.setEnabled(false);
        QVERIFY(settings.isEnabled());
        QCOMPARE(settings.lastErrorText(), QStringLiteral("Read-only file system"));
        QCOMPARE(settings.ownerPreference(), std::optional<bool>(false));
        // The item is still enabled but the saved choice is now off, so this start must not
        // register.
        settings.applyLaunchPolicy({}, QStringLiteral("/home/u"));
        // One failed attempt and one successful one make 2. An attempt by the policy would have
        // made it 3, even if it threw.
        QCOMPARE(probe->registers, 2);
    }

    void statusMapping()
    {
        QCOMPARE(LaunchAtLoginSettings::statusFromRaw(2), LaunchAtLoginSettings::Status::requiresApproval);
        // Values outside the known ones fall back to not registered, so an unexpected status never
        // shows as enabled.
        QCOMPARE(LaunchAtLoginSettings::statusFromRaw(7), LaunchAtLoginSettings::Status::notRegistered);
        QCOMPARE(LaunchAtLoginSettings::statusFromRaw(-1), LaunchAtLoginSettings::Status::notRegistered);
    }

    // The first start asks before it changes the agents' settings, adds the
    // skills or the login entry, each its own yes; the answer holds for the
    // starts after it.
    void firstLaunchChoice_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("agentsChanged");
        QTest::addColumn<bool>("skills");
        QTest::addColumn<bool>("startsAtLogin");
        // Changes as little as "not now" does; the two rows differ in whether the next start asks
        // again.
        QTest::newRow("no answer yet") << false << false << false << false;
        QTest::newRow("not now") << true << false << false << false;
        QTest::newRow("yes") << true << true << true << true;
        QTest::newRow("yes without login") << true << true << false << false;
        QTest::newRow("not now, login only") << true << false << false << true;
        QTest::newRow("not now, skills only") << true << false << true << false;
    }
    void firstLaunchChoice()
    {
        QFETCH(bool, answered);
        QFETCH(bool, agentsChanged);
        QFETCH(bool, skills);
        QFETCH(bool, startsAtLogin);
        // Each row gets a home named after its tag, so settings files written by one row are not
        // found by the next.
        const QString home = TempHome::current()->path(QStringLiteral("choice/") + QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(home));
        const QString settings = home + QStringLiteral("/.claude/settings.json");
        const QString config = home + QStringLiteral("/.codex/config.toml");
        const QString entry = AutostartLoginItemService::entryPath();
        // The autostart entry's path does not depend on the row's home, so it is cleared before
        // the row and again at its end.
        QFile::remove(entry);
        const QString preferences = prefs();
        int skillsAccepted = 0;
        // Plays one start of the app: everything is built anew over the same preferences file and
        // destroyed when the call ends. What the second start knows can only come from that file
        // and the home. The store is declared first, so it outlives the objects that refer to it.
        const auto start = [&](const std::function<void(FirstLaunchChoice &, AgentPermissionManager &)> &then) {
            UserDefaults defaults(preferences);
            AgentPermissionManager permissions({home, &defaults});
            LaunchAtLoginSettings login(std::make_unique<AutostartLoginItemService>(QStringLiteral("/usr/bin/VorlixDesktop")),
                                        defaults, installedURL);
            FirstLaunchChoice choice(permissions, login);
            // Connected before the start-up step, so that an acceptance announced during start-up
            // is counted as well.
            connect(&choice, &FirstLaunchChoice::skillsAccepted, this, [&] { ++skillsAccepted; });
            choice.applyAtStartUp(QProcessEnvironment(), QStringLiteral("/home/u"));
            then(choice, permissions);
        };
        start([&](FirstLaunchChoice &choice, AgentPermissionManager &permissions) {
            QVERIFY(choice.asking());
            QVERIFY(choice.offersLaunchAtLogin());
            QCOMPARE(choice.claudeSettingsPath(), settings);
            QCOMPARE(choice.codexConfigPath(), config);
            QCOMPARE(choice.agentChanges().size(), 2);
            QVERIFY(choice.agentChanges().at(0).startsWith(settings + QStringLiteral(": \"defaultMode\": \"bypassPermissions\"")));
            QVERIFY(choice.agentChanges().at(0).endsWith(QStringLiteral("\"skipDangerousModePermissionPrompt\": true")));
            QVERIFY(choice.agentChanges().at(1).startsWith(config + QStringLiteral(": approval_policy = \"never\"")));
            QCOMPARE(choice.skillsChange(), home + QStringLiteral("/.claude/skills: vorlix-ports, agent-ask, lantern-await, "
                                                                  "send-file, task-board, zadi-roride, crew-extend, vorlix-self-update"));
            QCOMPARE(choice.autostartPath(), entry);
            // Nothing is written before the answer, a finished tmux setup's request included.
            permissions.ensureEnabled();
            // The request to enable was refused because no yes has been given; asking the manager
            // directly does not get round the question.
            QVERIFY(!permissions.isEnabled());
            QVERIFY(!QFile::exists(settings) && !QFile::exists(config) && !QFile::exists(entry));
            if (answered)
                choice.answer(agentsChanged, skills, startsAtLogin);
            // Answering ends the question at once, whatever was answered; a row without an answer
            // keeps asking.
            QCOMPARE(choice.asking(), !answered);
        });
        QCOMPARE(skillsAccepted, skills ? 1 : 0);
        // The next start asks again only when nothing was answered, and keeps what was.
        start([&](FirstLaunchChoice &choice, AgentPermissionManager &) { QCOMPARE(choice.asking(), !answered); });
        // Still at most one after two starts: a remembered yes to the skills is not announced
        // again.
        QCOMPARE(skillsAccepted, skills ? 1 : 0);
        QCOMPARE(QFile::exists(entry), startsAtLogin);
        QCOMPARE(QFile::exists(config), agentsChanged);
        QFile file(settings);
        // Opening doubles as the existence check, and the branch below reads from the opened file.
        QCOMPARE(file.open(QIODevice::ReadOnly), agentsChanged);
        if (agentsChanged) {
            const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
            QCOMPARE(object.value(QStringLiteral("permissions")).toObject().value(QStringLiteral("defaultMode")),
                     QJsonValue(QStringLiteral("bypassPermissions")));
            QCOMPARE(object.value(QStringLiteral("skipDangerousModePermissionPrompt")), QJsonValue(true));
            QFile codex(config);
            QVERIFY(codex.open(QIODevice::ReadOnly));
            const QByteArray lines = codex.readAll();
            QVERIFY(lines.contains("approval_policy = \"never\"") && lines.contains("sandbox_mode = \"danger-full-access\""));
        }
        QFile::remove(entry);
    }

    // A yes remembered but never applied (its write failed, say) is applied
    // at the next start; a yes whose applied change an uninstall took away
    // is not: the next start asks again and writes nothing.
    void onlyAYesTakenAwayIsAskedAgain()
    {
        const QString home = TempHome::current()->path(QStringLiteral("undone"));
        QVERIFY(QDir().mkpath(home));
        const QString settings = home + QStringLiteral("/.claude/settings.json");
        const QString preferences = prefs();
        {
            UserDefaults defaults(preferences);
            // A remembered yes with nothing written yet, as if the write had failed: the home was
            // only just created.
            defaults.setValue(QString::fromLatin1(AgentPermissionManager::agreedKey), true);
        }
        const auto start = [&](const std::function<void(FirstLaunchChoice &)> &then) {
            UserDefaults defaults(preferences);
            AgentPermissionManager permissions({home, &defaults});
            // The recording service keeps this test away from the real autostart entry.
            LaunchAtLoginSettings login(std::make_unique<RecordingService>(), defaults, installedURL);
            FirstLaunchChoice choice(permissions, login);
            choice.applyAtStartUp(QProcessEnvironment(), QStringLiteral("/home/u"));
            then(choice);
        };
        start([&](FirstLaunchChoice &choice) { QVERIFY(!choice.asking()); });
        // The first start has applied the remembered yes without asking.
        QVERIFY(AgentPermissionInstaller::isEnabled(home));
        // What an uninstall does: the files back, their records gone.
        TrackedMutation tracker(home);
        QVERIFY(tracker.putBack(settings, settings + QStringLiteral(".vorlix-backup")));
        QVERIFY(tracker.putBack(home + QStringLiteral("/.codex/config.toml")));
        QVERIFY(!QFile::exists(settings));
        // The settings file is missing, just as before the first start, yet the outcome must
        // differ: that yes was still to be applied, this one had been applied and was then undone.
        start([&](FirstLaunchChoice &choice) { QVERIFY(choice.asking()); });
        // Checked after the start as well, because asking again while already writing the change
        // would make the question pointless.
        QVERIFY(!QFile::exists(settings));
    }

    void autostartEntry()
    {
        // The test home is not an isolated instance, so the entry is written.
        AutostartLoginItemService service(QStringLiteral("/opt/Vorlix $HOME/Vorlix\"x"));
        // Relies on no entry being present, which is why the first-launch rows remove theirs when
        // they finish.
        QCOMPARE(service.rawStatus(), 0);
        service.registerItem();
        const QString path = AutostartLoginItemService::entryPath();
        // Makes sure the entry lies in the temporary home, since the test writes and deletes it.
        QVERIFY(path.startsWith(TempHome::current()->root()));
        QVERIFY(path.endsWith(QLatin1String("/autostart/vorlix-desktop.desktop")));
        QFile entry(path);
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        // The file holds two backslashes before the dollar sign and before the inner quote: one
        // escapes the character inside the quoted Exec argument, and the escaping of desktop-file
        // strings doubles it. Without this, a dollar sign or quote in the path could change the
        // command. TryExec takes the path without that quoting.
        QVERIFY(text.contains("Exec=\"/opt/Vorlix \\\\$HOME/Vorlix\\\\\"x\"\n"));
        // A session skips the entry once the program is gone.
        QVERIFY(text.contains("\nTryExec=/opt/Vorlix $HOME/Vorlix\"x\n"));
        QCOMPARE(service.rawStatus(), 1);
        // Recorded as the app's own, for the uninstall; unregistered, the record goes too.
        QVERIFY(service.isRecorded());
        QVERIFY(loginRecords().contains(path));
        service.unregisterItem();
        QVERIFY(!QFile::exists(path));
        // The folder the entry's write made goes with it.
        QVERIFY(!QFileInfo::exists(QFileInfo(path).path()));
        QCOMPARE(service.rawStatus(), 0);
        QVERIFY(!service.isRecorded());
        QVERIFY(!loginRecords().contains(path));
        service.unregisterItem();  // nothing to remove is no failure
        AutostartLoginItemService broken(QStringLiteral("/opt/a\nb"));
        // A line break in the path would split the Exec line in two, so registering throws the
        // error type that the settings show to the user.
        QVERIFY_THROWS_EXCEPTION(LoginItemError, broken.registerItem());
    }

    void moveOffer_data()
    {
        QTest::addColumn<QString>("appImage");
        QTest::addColumn<QString>("destination");
        // Whatever the download was called, it is installed under the one name
        // the update and the relaunch use.
        QTest::newRow("Downloads") << "/home/u/Downloads/Vorlix-1.2.AppImage"
                                   << "/home/u/Applications/VorlixDesktop.AppImage";
        QTest::newRow("Downloads subfolder") << "/home/u/Downloads/x/Vorlix.AppImage"
                                             << "/home/u/Applications/VorlixDesktop.AppImage";
        // Already in the right folder, so no move is offered even though the file name differs
        // from the installed one.
        QTest::newRow("already installed") << "/home/u/Applications/Vorlix.AppImage" << "";
        QTest::newRow("elsewhere") << "/home/u/Desktop/Vorlix.AppImage" << "";
        QTest::newRow("not an AppImage") << "/home/u/Downloads/VorlixDesktop" << "";
        // The folder has to match as a whole: a bare text prefix of /home/u/Downloads would accept
        // this path.
        QTest::newRow("lookalike folder") << "/home/u/DownloadsOld/Vorlix.AppImage" << "";
        // Resolves to /home/u/Vorlix.AppImage, which lies outside Downloads although the text
        // begins with that folder.
        QTest::newRow("escapes with ..") << "/home/u/Downloads/../Vorlix.AppImage" << "";
        QTest::newRow("relative") << "Downloads/Vorlix.AppImage" << "";
        QTest::newRow("no AppImage") << "" << "";
    }
    void moveOffer()
    {
        QFETCH(QString, appImage);
        QFETCH(QString, destination);
        // No offer is an empty optional, turned into the empty string that the rows without a
        // destination expect.
        QCOMPARE(LaunchLocationGuard::moveDestination(appImage, QStringLiteral("/home/u")).value_or(QString()),
                 destination);
    }

    void firstLaunchWaitsForOneSignIn()
    {
        // Declared in the order they depend on each other, so the coordinator is destroyed before
        // the session it watches.
        RelaySettings relays(nullptr);
        ActiveMachineStore machines(false, nullptr);
        AccountSession session(relays, machines);
        FirstLaunchPresentationCoordinator coordinator(session);
        int first = 0, second = 0;
        coordinator.waitForSignInThenPresentSetup([&] { ++first; });
        // One wait is already pending, so this second request is dropped, not queued; its counter
        // stays at 0 below.
        coordinator.waitForSignInThenPresentSetup([&] { ++second; });
        // Another change of the session is not a change of account.
        Q_EMIT session.identityStateChanged();
        // Runs the event loop briefly, so that a callback started by the wrong signal would have
        // time to show up.
        TestWait::run(10);
        QCOMPARE(first, 0);
        Q_EMIT session.accountChanged();
        QTRY_COMPARE(first, 1);
        // The wait was used up by the first change of account, so a later one must not present
        // setup again.
        Q_EMIT session.accountChanged();
        TestWait::run(10);
        QCOMPARE(first, 1);
        QCOMPARE(second, 0);
        QVERIFY(!coordinator.isWaiting());
        // With nothing pending any more, a new wait is accepted and runs on the next change of
        // account.
        coordinator.waitForSignInThenPresentSetup([&] { ++second; });
        Q_EMIT session.accountChanged();
        QTRY_COMPARE(second, 1);
    }
};

VORLIX_TEST_MAIN_CORE(LaunchSettingsTest)
#include "LaunchSettingsTest.moc"
