// The storage tab in the app's own main window, on the reference tool over a
// temporary home with fixture files: opened, it scans by itself and shows the
// progress rows while the tool measures, then the breakdown; the deep clean
// asks first and removes only its candidates, with its result banner until it
// is dismissed; a failed scan shows the tool's words and Retry scans again.
// Rendered light and dark for review.

#include "StorageFixtureHome.h"
#include "support/AppFixture.h"
#include "support/AppTestMain.h"
#include "support/GuiStallProbe.h"
#include "support/QmlRenderer.h"
#include "support/TempHome.h"
#include "support/TestWait.h"

#include <Foundation/LanguageManager.h>
#include <UiKit/ThemeManager.h>

#include <QFile>
#include <QTest>

class StorageSettingsPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;
    QString m_home;
    QString m_gate;

    static QQuickItem *visibleNamed(QQuickItem *root, const QString &name)
    {
        if (!root || !root->isVisible())
            return nullptr;
        if (root->objectName() == name)
            return root;
        for (QQuickItem *child : root->childItems()) {
            if (QQuickItem *found = visibleNamed(child, name))
                return found;
        }
        return nullptr;
    }
    QQuickItem *shown(const QString &name) const
    {
        return m_app->window() ? visibleNamed(m_app->window()->contentItem(), name) : nullptr;
    }
    QString textOf(const QString &name) const
    {
        QQuickItem *item = shown(name);
        return item ? item->property("text").toString() : QString();
    }
    // The failed scan's row: its message and its retry.
    QString failureText() const
    {
        QQuickItem *item = shown(QStringLiteral("storage-failed"));
        return item ? item->property("message").toString() : QString();
    }
    QQuickItem *retryButton() const
    {
        return visibleNamed(shown(QStringLiteral("storage-failed")), QStringLiteral("emptyStatePrimary"));
    }
    void release()
    {
        QFile gate(m_gate);
        QVERIFY(gate.open(QIODevice::WriteOnly));
    }
    void render(const QString &name)
    {
        for (const char *scheme : {"light", "dark"}) {
            ThemeManager::shared()->setPreferenceName(QString::fromLatin1(scheme));
            TestWait::run(50);
            QmlRenderer::saveToTestOutput(QmlRenderer::grab(m_app->window()),
                                          QStringLiteral("storage-%1-%2.png").arg(name, QString::fromLatin1(scheme)));
        }
        ThemeManager::shared()->setPreferenceName(QStringLiteral("light"));
    }
    void open()
    {
        AppFixture::Options options;
        options.startDaemon = false;
        m_app = std::make_unique<AppFixture>(options);
        QString why;
        QVERIFY2(m_app->start(&why), qPrintable(why));
        QVERIFY(m_app->showMainWindow());
        // The section is on the settings' storage tab.
        m_app->context().router.setSettingsTab(QStringLiteral("storage"));
        m_app->showSurface(QStringLiteral("settings"));
    }

private Q_SLOTS:
    void init()
    {
        m_home = TempHome::current()->vorlixHome();
        m_gate = TempHome::current()->path(QStringLiteral("gate"));
        QFile::remove(m_gate);
        for (const char *folder : {"worktrees", "logs", "builds", "backups", "artifacts", "app-backups"})
            QDir(m_home + QLatin1Char('/') + QLatin1String(folder)).removeRecursively();
        QVERIFY(StorageFixtureHome::installTool(m_home));
        QVERIFY(StorageFixtureHome::seed(m_home));
        TempHome::current()->unsetEnv("VORLIX_CLEAN_FAIL");
        TempHome::current()->setEnv("VORLIX_CLEAN_GATE", m_gate);
    }
    void cleanup()
    {
        release();
        m_app.reset();
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
    }

    void scanThenDeepClean()
    {
        open();
        // The tool holds after its first category: the row shows it measured.
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("storage-progress-worktrees")), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("storage-progress-worktrees"))->property("done").toBool(), 20000);
        QVERIFY(shown(QStringLiteral("storage-loading")));
        QVERIFY(!shown(QStringLiteral("storage-progress-logs"))->property("done").toBool());
        QCOMPARE(textOf(QStringLiteral("storage-measuring")), QStringLiteral("Measuring worktrees…"));
        render(QStringLiteral("scanning"));

        release();
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("storage-loaded")), 20000);
        QVERIFY(shown(QStringLiteral("storage-category-precious")));
        QCOMPARE(textOf(QStringLiteral("storage-scanned-ago")), QStringLiteral("Scanned just now"));
        QVERIFY(shown(QStringLiteral("storage-deep-clean"))->isEnabled());
        render(QStringLiteral("loaded"));

        // Deep Clean asks first; cancelling leaves every file.
        const QStringList before = StorageFixtureHome::files(m_home);
        m_app->click(shown(QStringLiteral("storage-deep-clean")));
        QTRY_VERIFY(shown(QStringLiteral("alertButton1")));
        QVERIFY(textOf(QStringLiteral("alertMessage")).contains(QStringLiteral("permanently removes 4 old")));
        render(QStringLiteral("deep-clean-confirmation"));
        m_app->click(shown(QStringLiteral("alertButton1")));
        QTRY_VERIFY(!shown(QStringLiteral("alertButton1")));
        QCOMPARE(StorageFixtureHome::files(m_home), before);

        m_app->click(shown(QStringLiteral("storage-deep-clean")));
        QTRY_VERIFY(shown(QStringLiteral("alertButton0")));
        m_app->click(shown(QStringLiteral("alertButton0")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("storage-result-banner")), 20000);
        QCOMPARE(StorageFixtureHome::files(m_home).size(), before.size() - 8);
        QVERIFY(StorageFixtureHome::files(m_home).contains(QStringLiteral("keys/signing.key")));
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->context().storage.busy(), 20000);
        QVERIFY(!shown(QStringLiteral("storage-deep-clean"))->isEnabled());
        render(QStringLiteral("cleaned"));
        m_app->click(shown(QStringLiteral("storage-result-dismiss")));
        QTRY_VERIFY(!shown(QStringLiteral("storage-result-banner")));
    }

    void failedScanThenRetry()
    {
        release();
        TempHome::current()->setEnv("VORLIX_CLEAN_FAIL", QStringLiteral("the home folder is being moved"));
        open();
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("storage-failed")), 20000);
        QCOMPARE(failureText(), QStringLiteral("the home folder is being moved"));
        render(QStringLiteral("failed"));
        TempHome::current()->unsetEnv("VORLIX_CLEAN_FAIL");
        m_app->click(retryButton());
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("storage-loaded")), 20000);
    }

    // The app's own failure, shown already, follows a language switch.
    void aShownFailureFollowsTheLanguage()
    {
        const QString tool = m_home + QStringLiteral("/bin/vorlix");
        QVERIFY(QFile::remove(tool));
        open();
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("storage-failed")), 20000);
        const QString english = failureText();
        QCOMPARE(english, LanguageManager::text(QStringLiteral("storage.error.no_tool"), {tool}));
        LanguageManager::shared().setLanguage(QStringLiteral("de"));
        const QString german = LanguageManager::text(QStringLiteral("storage.error.no_tool"), {tool});
        QVERIFY(german != english);
        QTRY_COMPARE(failureText(), german);
    }

    // A tool that prints one line without end, in the app's own
    // composition: while the app's runner reads the line off the GUI thread
    // the window keeps serving its events and its memory stays put, and the
    // tab says why the scan was stopped.
    void aToolPrintingWithoutEndIsStoppedWithItsReason()
    {
        const auto install = [this](const QByteArray &script) {
            QFile tool(m_home + QStringLiteral("/bin/vorlix"));
            QVERIFY(tool.open(QIODevice::WriteOnly | QIODevice::Truncate));
            tool.write("#!/bin/sh\n" + script + "\n");
        };
        install("echo 'not yet' >&2; exit 1");
        open();
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("storage-failed")), 20000);
        install("exec tr '\\000' x < /dev/zero");
        GuiStallProbe probe;
        m_app->click(retryButton());
        QTRY_COMPARE_WITH_TIMEOUT(failureText(),
                                  QStringLiteral("the storage tool printed a line longer than 1024 KB and was stopped; try again"),
                                  60000);
        probe.finish();
        QVERIFY2(!probe.stalledPast(250), qPrintable(QStringLiteral("GUI stall %1 ms").arg(probe.worstDelayMs())));
        QVERIFY2(!probe.grewPast(16 * 1024 * 1024),
                 qPrintable(QStringLiteral("memory grew %1 MB").arg(probe.rssGrowthBytes() / (1024 * 1024))));
    }
};

VORLIX_TEST_MAIN_APP(StorageSettingsPageTest)
#include "StorageSettingsPageTest.moc"
