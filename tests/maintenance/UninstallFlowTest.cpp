// The uninstall in the app's own composition, over the reference tool's
// `uninstall`: the dry run lists exactly the recorded edits that are still
// as the app made them, the execution undoes exactly them, a stopped run
// resumes from its journal on retry while a plan an edit outdated is
// previewed again, and a clean removal reads as such.

#include "MaintenanceHome.h"
#include "support/AppFixture.h"
#include "support/AppTestMain.h"
#include "support/MadeItems.h"
#include "support/TempHome.h"

#include <Foundation/LanguageManager.h>
#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>
#include <Shell/AutostartLoginItemService.h>
#include <Supervision/DaemonProvisioning.h>
#include <TrackedMutationCore/InstallManifest.h>
#include <TrackedMutationCore/TrackedMutation.h>
#include <UpdateCheckerCore/UpdateMarkerFolder.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <nlohmann/json.hpp>

class UninstallFlowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;

    UninstallManager &manager() { return m_app->context().uninstaller; }

    static QString installed(const QString &name) { return TempHome::current()->home() + QStringLiteral("/installed/") + name; }
    static bool present(const QString &name) { return QFile::exists(installed(name)); }

    // Files the app writes outside its home through its tracked-mutation
    // writer; `changed` files are edited by the user afterwards.
    static bool install(const QStringList &files, const QStringList &changed = {})
    {
        try {
            TrackedMutation tracker(TempHome::current()->home());
            for (const QString &name : files) {
                const QString contents = QStringLiteral("contents of ") + name;
                tracker.writeText(installed(name), contents,
                                  {MutationObservation{name, QStringLiteral("$file"), QStringLiteral("insert"), MutationState{},
                                                       MutationValue::string(contents), MutationMultiplicity{0, 1}, true}});
            }
        } catch (const std::exception &) {
            return false;
        }
        for (const QString &name : changed) {
            QFile file(installed(name));
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write("edited by the user") < 0)
                return false;
        }
        return true;
    }

    // The daemon paired, as the tool stores a token from the QR code: local data.
    static bool pairDaemon()
    {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VORLIX_DAEMON_TOKEN"), QStringLiteral("test-daemon-token"));
        tool.setProcessEnvironment(environment);
        tool.start(qEnvironmentVariable("VORLIX_DAEMON_BIN"),
                   {QStringLiteral("daemon"), QStringLiteral("apply-qr-token"), QStringLiteral("--relay-url"),
                    QStringLiteral("http://127.0.0.1:9")});
        return tool.waitForFinished(20000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }

    static QString pairingToken() { return MaintenanceHome::file(QStringLiteral("daemon/.env")); }

    // The ids of the recorded edits a list shows, and separately its local data.
    static QStringList recordIds(UninstallItemModel *model, bool localData = false)
    {
        QStringList read;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString key = model->data(model->index(row), UninstallItemModel::KeyRole).toString();
            if (key.startsWith(QLatin1String("local-data:")) == localData)
                read << (localData ? key : key.section(QLatin1Char('|'), 0, 0));
        }
        return read;
    }

    static QStringList manifestIds()
    {
        QFile file(MaintenanceHome::file(QStringLiteral("install-manifest.json")));
        QStringList read;
        if (file.open(QIODevice::ReadOnly))
            for (const MutationRecord &record : InstallManifest::decode(file.readAll()).mutations)
                read << record.id;
        return read;
    }

    // The on-screen name of the row of the recorded edit `id`.
    QString rowName(const QString &id)
    {
        UninstallItemModel *model = manager().willRemove();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString key = model->data(model->index(row), UninstallItemModel::KeyRole).toString();
            if (key.section(QLatin1Char('|'), 0, 0) == id)
                return QStringLiteral("uninstallItem-") + key;
        }
        return QStringLiteral("no row of ") + id;
    }

    // The first item of that name that is on screen under `root` (the window when null).
    QQuickItem *shown(const QString &name, QQuickItem *root = nullptr) const
    {
        if (!root)
            root = m_app->window() ? m_app->window()->contentItem() : nullptr;
        if (!root || !root->isVisible())
            return nullptr;
        if (root->objectName() == name)
            return root;
        for (QQuickItem *child : root->childItems())
            if (QQuickItem *found = shown(name, child))
                return found;
        return nullptr;
    }

    void waitWhileBusy()
    {
        QTRY_VERIFY_WITH_TIMEOUT(manager().kind() != UninstallManager::Kind::Previewing
                                     && manager().kind() != UninstallManager::Kind::Executing,
                                 30000);
    }

private Q_SLOTS:
    void init()
    {
        AppFixture::Options options;
        options.startDaemon = false;
        m_app = std::make_unique<AppFixture>(options);
        QString why;
        QVERIFY2(m_app->start(&why), qPrintable(why));
        QVERIFY(MaintenanceHome::installTool());
        // Each case starts without recorded edits, local data or plans of another.
        QFile::remove(MaintenanceHome::file(QStringLiteral("install-manifest.json")));
        QFile::remove(pairingToken());
        QVERIFY(QDir(installed(QString())).removeRecursively());
        // The folder is there already: the writes record their files alone.
        QVERIFY(QDir().mkpath(installed(QString())));
        QVERIFY(QDir(MaintenanceHome::file(QStringLiteral("uninstall"))).removeRecursively());
    }

    void cleanup() { m_app.reset(); }

    void previewAndExecuteRemoveExactlyThePlan_data()
    {
        QTest::addColumn<bool>("localData");
        QTest::newRow("local data kept") << false;
        QTest::newRow("local data too") << true;
    }

    void previewAndExecuteRemoveExactlyThePlan()
    {
        QFETCH(bool, localData);
        QVERIFY(install({"app", "unit", "edited"}, {"edited"}));
        QVERIFY(pairDaemon());
        QFile stranger(installed(QStringLiteral("stranger")));
        QVERIFY(stranger.open(QIODevice::WriteOnly) && stranger.write("not ours") > 0);
        stranger.close();
        manager().setRemoveLocalData(localData);
        manager().preview();
        waitWhileBusy();
        QCOMPARE(manager().kind(), UninstallManager::Kind::Preview);
        QCOMPARE(recordIds(manager().willRemove()), (QStringList{"app", "unit"}));
        // The daemon's tool stays installed whatever the plan, and is listed.
        QCOMPARE(recordIds(manager().retained()), (QStringList{"edited", "runtime:tool"}));
        QCOMPARE(recordIds(manager().willRemove(), true).contains(QStringLiteral("local-data:pairing-token")), localData);
        QVERIFY(recordIds(manager().retained(), true).isEmpty());
        QCOMPARE(manager().planRemovesLocalData(), localData);
        // Nothing changes before the confirmation.
        QVERIFY(present(QStringLiteral("app")) && present(QStringLiteral("unit")));

        manager().executeConfirmed();
        waitWhileBusy();
        QCOMPARE(manager().kind(), UninstallManager::Kind::Completed);
        QVERIFY(!present(QStringLiteral("app")) && !present(QStringLiteral("unit")));
        QVERIFY(present(QStringLiteral("edited")) && present(QStringLiteral("stranger")));
        QCOMPARE(QFile::exists(pairingToken()), !localData);
        // The undone edits leave the app's manifest; the kept one stays recorded.
        QCOMPARE(manifestIds(), QStringList{"edited"});
        QVERIFY(!manager().fullyClean());
    }

    // What the app wrote outside itself after the user's yes (the agents'
    // no-prompt mode, Vorlix's skills, the login entry) is in the plan and
    // goes with the uninstall, both agents' files byte for byte, comments
    // included, the skills with the folders made for them. The
    // yes goes with it, whether the app ran the uninstall or the tool ran it
    // alone: the next start asks again and writes nothing.
    void anUninstallTakesTheYesAway_data()
    {
        QTest::addColumn<bool>("inTheApp");
        QTest::newRow("from Settings") << true;
        QTest::newRow("by the tool alone") << false;
    }
    void anUninstallTakesTheYesAway()
    {
        QFETCH(bool, inTheApp);
        AppContext &app = m_app->context();
        const QString home = TempHome::current()->home();
        const QString settings = home + QStringLiteral("/.claude/settings.json");
        const QString config = home + QStringLiteral("/.codex/config.toml");
        const QByteArray settingsBefore("{\n  \"model\": \"opus\"\n}\n");
        const QByteArray configBefore("model = \"o3\"\napproval_policy = \"on-request\"   # ask me for anything risky\n");
        QVERIFY(QDir().mkpath(QFileInfo(settings).path()) && QDir().mkpath(QFileInfo(config).path()));
        for (const auto &[path, bytes] : {std::pair{settings, settingsBefore}, std::pair{config, configBefore}}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size());
        }
        const QString entry = AutostartLoginItemService::entryPath();
        QFile::remove(entry);
        const QString skills = home + QStringLiteral("/.claude/skills");
        app.firstLaunchChoice.forgetAnswers();
        app.firstLaunchChoice.applyAtStartUp(QProcessEnvironment(), home);
        QVERIFY(app.firstLaunchChoice.asking());
        // Nothing of the skills before the yes, the daemon's tool being there.
        QVERIFY(QFile::exists(app.daemonTool.bin()));
        QVERIFY(!QFileInfo::exists(skills));
        app.firstLaunchChoice.answer(true, true, false);
        app.launchAtLogin.setEnabled(true);
        QVERIFY(app.agentPermissions.isEnabled());
        QVERIFY(QFile::exists(entry));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(skills + QStringLiteral("/agent-ask/SKILL.md")), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!DesktopIsolation::defaults().contains(QLatin1String(DaemonProvisioning::skillsRequestedKey)), 30000);

        if (inTheApp) {
            manager().preview();
            waitWhileBusy();
            QCOMPARE(manager().kind(), UninstallManager::Kind::Preview);
            const QStringList planned = recordIds(manager().willRemove());
            for (const char *id : {"claude-settings-file", "codex-config-file", "login-item", "daemon-skill:agent-ask:content"})
                QVERIFY2(planned.contains(QLatin1String(id)), qPrintable(planned.join(QLatin1Char(' '))));
            manager().executeConfirmed();
            waitWhileBusy();
            QCOMPARE(manager().kind(), UninstallManager::Kind::Completed);
            QVERIFY(!app.agentPermissions.hasAnswer());
            QCOMPARE(app.launchAtLogin.ownerPreference(), std::nullopt);
        } else {
            const auto tool = [](const QStringList &arguments) {
                QProcess run;
                run.start(MaintenanceHome::file(QStringLiteral("bin/vorlix")), QStringList{QStringLiteral("uninstall")} + arguments);
                run.waitForFinished(30000);
                return nlohmann::json::parse(run.readAllStandardOutput().toStdString(), nullptr, false);
            };
            const nlohmann::json plan = tool({QStringLiteral("--dry-run"), QStringLiteral("--json")});
            QVERIFY(plan.is_object());
            QVERIFY(tool({QStringLiteral("--execute"), QStringLiteral("--confirm"),
                          QString::fromStdString(plan["planId"].get<std::string>()), QStringLiteral("--json")})
                        .is_object());
        }
        const auto readAll = [](const QString &path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        QCOMPARE(readAll(settings), settingsBefore);
        QCOMPARE(readAll(config), configBefore);
        QVERIFY(!QFile::exists(entry));
        QVERIFY(!QFileInfo::exists(skills));

        // The next start: nothing applied again, the question asked again.
        app.firstLaunchChoice.applyAtStartUp(QProcessEnvironment(), home);
        QVERIFY(app.firstLaunchChoice.asking());
        QCOMPARE(readAll(settings), settingsBefore);
        QCOMPARE(readAll(config), configBefore);
        QVERIFY(!QFile::exists(entry));
        QVERIFY(!app.agentPermissions.isEnabled());
    }

    // A run stopped half way keeps its plan; retry executes the same plan
    // again and the journal makes it resume. Every edit undone, yet the
    // daemon's tool is still installed: not fully clean, and the closing
    // text says where it is.
    void stoppedRunResumesOnRetry()
    {
        QVERIFY(install({"a", "b", "c"}));
        manager().preview();
        waitWhileBusy();
        QCOMPARE(recordIds(manager().willRemove()), (QStringList{"a", "b", "c"}));
        QVERIFY(MaintenanceHome::write(QStringLiteral("uninstall/stop-after"), "1"));
        manager().executeConfirmed();
        waitWhileBusy();
        QCOMPARE(manager().kind(), UninstallManager::Kind::Failed);
        QVERIFY2(manager().message().contains(QStringLiteral("Stopped after 1")), qPrintable(manager().message()));
        QVERIFY(!present(QStringLiteral("a")));
        QVERIFY(present(QStringLiteral("b")));

        manager().retry();
        waitWhileBusy();
        QCOMPARE(manager().kind(), UninstallManager::Kind::Completed);
        QVERIFY(!present(QStringLiteral("b")) && !present(QStringLiteral("c")));
        QVERIFY(!manager().fullyClean());
        QVERIFY2(manager().completion().contains(MaintenanceHome::file(QStringLiteral("bin"))),
                 qPrintable(manager().completion()));
        QVERIFY(manifestIds().isEmpty());
        QVERIFY(manager().manualTitles().isEmpty());
    }

    // An edit the user makes between the preview and the confirmation stops
    // the execution before it is touched. That plan no longer holds: retry
    // previews again, and the new plan keeps the changed item.
    void itemChangedAfterThePreviewStopsSafely()
    {
        QVERIFY(install({"a", "b"}));
        manager().preview();
        waitWhileBusy();
        QCOMPARE(recordIds(manager().willRemove()), (QStringList{"a", "b"}));
        QVERIFY(install({}, {"b"}));
        manager().executeConfirmed();
        waitWhileBusy();
        QCOMPARE(manager().kind(), UninstallManager::Kind::Failed);
        QVERIFY2(manager().message().contains(QStringLiteral("changed after the preview")), qPrintable(manager().message()));
        QVERIFY(present(QStringLiteral("b")));
        QCOMPARE(manifestIds(), QStringList{"b"});

        manager().retry();
        waitWhileBusy();
        QCOMPARE(manager().kind(), UninstallManager::Kind::Preview);
        QCOMPARE(recordIds(manager().willRemove()), QStringList{});
        QCOMPARE(recordIds(manager().retained()), (QStringList{"b", "runtime:tool"}));
        manager().executeConfirmed();
        waitWhileBusy();
        QCOMPARE(manager().kind(), UninstallManager::Kind::Completed);
        QVERIFY(present(QStringLiteral("b")));
    }

    // The card on the settings surface, as a user walks through it: the plan
    // with the installed tool kept, the switch taking the plan away, the
    // confirmation, and a removal that left the tool reading as not fully
    // removed, with where it is.
    void cardWalksFromPlanToRemoval()
    {
        QVERIFY(install({"app", "unit"}));
        QVERIFY(m_app->showMainWindow());
        // The card is on the settings' advanced tab.
        m_app->context().router.setSettingsTab(QStringLiteral("advanced"));
        m_app->showSurface(QStringLiteral("settings"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("settings-uninstall-preview")), 10000);
        m_app->click(shown(QStringLiteral("settings-uninstall-preview")));
        QTRY_VERIFY_WITH_TIMEOUT(manager().kind() == UninstallManager::Kind::Preview, 30000);
        QTRY_VERIFY(shown(rowName(QStringLiteral("app"))));
        QVERIFY(shown(rowName(QStringLiteral("unit"))));
        QVERIFY(shown(QStringLiteral("uninstallItem-runtime:tool"), shown(QStringLiteral("uninstallRetained"))));
        QVERIFY(!shown(QStringLiteral("noneText"), shown(QStringLiteral("uninstallRetained"))));
        QVERIFY(!shown(QStringLiteral("noneText"), shown(QStringLiteral("uninstallWillRemove"))));
        QVERIFY(m_app->render(QStringLiteral("uninstall-plan")));

        // Flipping the switch takes the plan away: a plan on screen matches the switch.
        m_app->click(shown(QStringLiteral("uninstallRemoveLocalData")));
        QTRY_VERIFY(shown(QStringLiteral("settings-uninstall-preview")));
        QVERIFY(!shown(QStringLiteral("uninstallPlan")));
        QVERIFY(manager().removeLocalData());
        m_app->click(shown(QStringLiteral("settings-uninstall-preview")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("settings-uninstall-confirm")), 30000);
        QCOMPARE(shown(QStringLiteral("uninstallPlanNote"))->property("text").toString(),
                 QStringLiteral("Local data is selected for removal. Your remote account is not deleted."));

        // The plan is long (the installed tool is listed too): on a busy
        // machine the page may still be growing when it is first scrolled
        // to the button, so the click is tried again, as a user scrolls on.
        QTRY_VERIFY_WITH_TIMEOUT((m_app->click(shown(QStringLiteral("settings-uninstall-confirm"))),
                                  shown(QStringLiteral("alertButton0"))),
                                 20000);
        QVERIFY(present(QStringLiteral("app")));
        m_app->click(shown(QStringLiteral("alertButton0")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("uninstallCompleted")), 30000);
        QVERIFY(!present(QStringLiteral("app")) && !present(QStringLiteral("unit")));
        QCOMPARE(shown(QStringLiteral("uninstallCompletedLabel"))->property("text").toString(),
                 QStringLiteral("Not fully removed"));
        QVERIFY(manager().completion().contains(MaintenanceHome::file(QStringLiteral("bin"))));
        QVERIFY(!shown(QStringLiteral("uninstallRemoveLocalData"))->isEnabled());
        QVERIFY(m_app->render(QStringLiteral("uninstall-removed")));
    }

    // A plan of 10,000 recorded files: the group makes only the rows in
    // sight, shows its first and scrolls to its last.
    void aPlanOfTenThousandFilesMakesOnlyTheRowsInSight()
    {
        QVERIFY(install({"app"}));
        // The one record made again for 9,999 copies of its file.
        QFile file(MaintenanceHome::file(QStringLiteral("install-manifest.json")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        InstallManifest manifest = InstallManifest::decode(file.readAll());
        file.close();
        QCOMPARE(manifest.mutations.size(), 1);
        const MutationRecord original = manifest.mutations.constFirst();
        QFile source(original.target);
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray contents = source.readAll();
        for (int i = 1; i < 10000; ++i) {
            MutationRecord copy = original;
            copy.id = QStringLiteral("f%1").arg(i, 5, 10, QLatin1Char('0'));
            copy.target = installed(copy.id);
            QFile target(copy.target);
            QVERIFY(target.open(QIODevice::WriteOnly) && target.write(contents) == contents.size());
            manifest.mutations.append(copy);
        }
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(file.write(manifest.encode()) > 0);
        file.close();

        QVERIFY(m_app->showMainWindow());
        m_app->context().router.setSettingsTab(QStringLiteral("advanced"));
        m_app->showSurface(QStringLiteral("settings"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("settings-uninstall-preview")), 10000);
        m_app->click(shown(QStringLiteral("settings-uninstall-preview")));
        QTRY_VERIFY_WITH_TIMEOUT(manager().kind() == UninstallManager::Kind::Preview, 60000);
        UninstallItemModel *model = manager().willRemove();
        QCOMPARE(model->rowCount(), 10000);
        const auto keyOf = [&](int row) { return model->data(model->index(row), UninstallItemModel::KeyRole).toString(); };
        QQuickItem *group = shown(QStringLiteral("uninstallWillRemove"));
        QVERIFY(group);
        const QString fault = lazyListFault(group, shown(QStringLiteral("uninstallItems"), group), QStringLiteral("uninstallItem-"),
                                            QStringLiteral("uninstallItem-") + keyOf(0), QStringLiteral("uninstallItem-") + keyOf(9999));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // A failure the app words itself (here: no tool to run) reads in the
    // language shown, and follows a switch while it stands.
    void theAppsOwnFailureFollowsTheLanguage()
    {
        const QString tool = UpdateMarkerFolder::toolPath();
        QVERIFY(QFile::remove(tool));
        LanguageManager::shared().setLanguage(QStringLiteral("de"));
        const auto english = qScopeGuard([] { LanguageManager::shared().setLanguage(QStringLiteral("en")); });
        manager().preview();
        waitWhileBusy();
        QCOMPARE(manager().kind(), UninstallManager::Kind::Failed);
        QCOMPARE(manager().message(), QStringLiteral("Das Vorlix-Deinstallationsprogramm konnte nicht gestartet werden (%1).").arg(tool));
        QSignalSpy changed(&manager(), &UninstallManager::stateChanged);
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(manager().message(), QStringLiteral("The Vorlix uninstaller could not be started (%1).").arg(tool));
    }

    // A failed dry run keeps no plan: retry previews again; the switch resets a plan.
    void failedPreviewRetriesThePreview()
    {
        QVERIFY(MaintenanceHome::write(QStringLiteral("install-manifest.json"),
                                       R"({"schemaVersion": 2, "installId": "A", "mutations": []})"));
        manager().preview();
        waitWhileBusy();
        QCOMPARE(manager().kind(), UninstallManager::Kind::Failed);
        QVERIFY2(manager().message().startsWith(QStringLiteral("The install manifest")), qPrintable(manager().message()));
        QVERIFY(QFile::remove(MaintenanceHome::file(QStringLiteral("install-manifest.json"))));
        QVERIFY(install({"a"}));
        manager().retry();
        waitWhileBusy();
        QCOMPARE(manager().kind(), UninstallManager::Kind::Preview);
        manager().setRemoveLocalData(true);
        manager().resetPreview();
        QCOMPARE(manager().kind(), UninstallManager::Kind::Idle);
    }
};

VORLIX_TEST_MAIN_APP(UninstallFlowTest)
#include "UninstallFlowTest.moc"
