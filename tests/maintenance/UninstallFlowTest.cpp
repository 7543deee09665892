// The uninstall in the app's own composition, over the reference tool's
// `uninstall`: the dry run lists exactly the manifest's unchanged files, the
// execution removes exactly them, a stopped run resumes from its journal on
// retry, and a clean removal reads as such.

#include "MaintenanceHome.h"
#include "support/AppFixture.h"
#include "support/AppTestMain.h"

#include <QCryptographicHash>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

class UninstallFlowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;

    UninstallManager &manager() { return m_app->context().uninstaller; }

    // Files of the install with their manifest entries; `changed` files are
    // altered after the manifest was written.
    bool install(const QStringList &files, const QStringList &changed = {}, const QStringList &localData = {})
    {
        QByteArray items;
        for (const QString &name : files) {
            const QByteArray contents = "contents of " + name.toUtf8();
            if (!MaintenanceHome::write(QStringLiteral("installed/") + name, contents))
                return false;
            if (!items.isEmpty())
                items += ',';
            items += QStringLiteral(R"({"key":"%1","title":"%1","target":"file","path":"%2","sha256":"%3","localData":%4})")
                         .arg(name, MaintenanceHome::file(QStringLiteral("installed/") + name),
                              QString::fromLatin1(QCryptographicHash::hash(contents, QCryptographicHash::Sha256).toHex()),
                              localData.contains(name) ? QStringLiteral("true") : QStringLiteral("false"))
                         .toUtf8();
        }
        for (const QString &name : changed)
            if (!MaintenanceHome::write(QStringLiteral("installed/") + name, "edited by the user"))
                return false;
        return MaintenanceHome::write(QStringLiteral("install-manifest.json"), "{\"items\":[" + items + "]}");
    }

    static bool present(const QString &name) { return QFile::exists(MaintenanceHome::file(QStringLiteral("installed/") + name)); }

    QStringList keys(UninstallItemModel *model)
    {
        QStringList read;
        for (int row = 0; row < model->rowCount(); ++row)
            read << model->data(model->index(row), UninstallItemModel::KeyRole).toString();
        return read;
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
    }

    void cleanup() { m_app.reset(); }

    void previewAndExecuteRemoveExactlyThePlan_data()
    {
        QTest::addColumn<bool>("localData");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("local data kept") << false << QStringList{"app", "unit"} << QStringList{"edited", "tokens"};
        QTest::newRow("local data too") << true << QStringList{"app", "unit", "tokens"} << QStringList{"edited"};
    }

    void previewAndExecuteRemoveExactlyThePlan()
    {
        QFETCH(bool, localData);
        QFETCH(QStringList, removed);
        QFETCH(QStringList, kept);
        QVERIFY(install({"app", "unit", "edited", "tokens"}, {"edited"}, {"tokens"}));
        QVERIFY(MaintenanceHome::write(QStringLiteral("installed/stranger"), "not ours"));
        manager().setRemoveLocalData(localData);
        manager().preview();
        waitWhileBusy();
        QCOMPARE(manager().kind(), UninstallManager::Kind::Preview);
        QCOMPARE(keys(manager().willRemove()), removed);
        QCOMPARE(keys(manager().retained()), kept);
        QCOMPARE(manager().planRemovesLocalData(), localData);
        // Nothing changes before the confirmation.
        for (const QString &name : removed)
            QVERIFY(present(name));

        manager().executeConfirmed();
        waitWhileBusy();
        QCOMPARE(manager().kind(), UninstallManager::Kind::Completed);
        for (const QString &name : removed)
            QVERIFY2(!present(name), qPrintable(name));
        for (const QString &name : kept + QStringList{"stranger"})
            QVERIFY2(present(name), qPrintable(name));
        QVERIFY(!manager().fullyClean());
    }

    // A run stopped half way keeps its plan; retry executes the same plan
    // again and the journal makes it resume. Nothing retained: fully clean.
    void stoppedRunResumesOnRetry()
    {
        QVERIFY(install({"a", "b", "c"}));
        manager().preview();
        waitWhileBusy();
        QCOMPARE(keys(manager().willRemove()), (QStringList{"a", "b", "c"}));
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
        QVERIFY(manager().fullyClean());
        QVERIFY(manager().manualTitles().isEmpty());
    }

    // The card on the settings surface, as a user walks through it: the plan
    // with an empty group, the switch taking the plan away, the confirmation,
    // and a removal that left nothing reading as removed.
    void cardWalksFromPlanToRemoval()
    {
        QVERIFY(install({"app", "unit"}));
        QVERIFY(m_app->showMainWindow());
        m_app->showSurface(QStringLiteral("settings"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("settings-uninstall-preview")), 10000);
        m_app->click(shown(QStringLiteral("settings-uninstall-preview")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("uninstallItem-app")), 30000);
        QVERIFY(shown(QStringLiteral("uninstallItem-unit")));
        QVERIFY(shown(QStringLiteral("noneText"), shown(QStringLiteral("uninstallRetained"))));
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

        m_app->click(shown(QStringLiteral("settings-uninstall-confirm")));
        QTRY_VERIFY(shown(QStringLiteral("alertButton0")));
        QVERIFY(present(QStringLiteral("app")));
        m_app->click(shown(QStringLiteral("alertButton0")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("uninstallCompleted")), 30000);
        QVERIFY(!present(QStringLiteral("app")) && !present(QStringLiteral("unit")));
        QCOMPARE(shown(QStringLiteral("uninstallCompletedLabel"))->property("text").toString(),
                 QStringLiteral("Fully removed"));
        QVERIFY(!shown(QStringLiteral("uninstallRemoveLocalData"))->isEnabled());
        QVERIFY(m_app->render(QStringLiteral("uninstall-removed")));
    }

    // A failed dry run keeps no plan: retry previews again; the switch resets a plan.
    void failedPreviewRetriesThePreview()
    {
        QFile::remove(MaintenanceHome::file(QStringLiteral("install-manifest.json")));
        manager().preview();
        waitWhileBusy();
        QCOMPARE(manager().kind(), UninstallManager::Kind::Failed);
        QVERIFY2(manager().message().startsWith(QStringLiteral("No install manifest")), qPrintable(manager().message()));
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
