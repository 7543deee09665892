// The skills page in the app's own composition, over the reference daemon
// tool in the temporary home: without the tool nothing can be synced and the
// footer counts the missing skills; with it, Sync All Skills has the tool
// write the skills and the cards and footer say so; a failing sync names its
// exit status; a card's reveal selects its file in the file manager.
// Rendered light and dark for review.

#include "support/AppFixture.h"
#include "support/AppTestMain.h"

#include <Foundation/LanguageManager.h>
#include <Routing/SkillsStore.h>
#include <SkillInstallerCore/SkillInstaller.h>

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QScopeGuard>
#include <QTest>

using namespace std::chrono_literals;

class SkillsPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;

    static QString toolPath() { return qEnvironmentVariable("VORLIX_HOME") + QStringLiteral("/bin/vorlix"); }

    SkillsStore *store() const
    {
        const QList<SkillsStore *> stores = m_app->context().routingPages.skillsStores();
        return stores.isEmpty() ? nullptr : stores.constLast();
    }
    QString status() const
    {
        QQuickItem *item = m_app->item(QStringLiteral("skillsStatus"));
        return item ? item->property("text").toString() : QString();
    }
    void start()
    {
        AppFixture::Options options;
        options.startDaemon = false;
        // The result shows at once and stays until the next one.
        options.skillsTiming = SkillsStore::Timing{0ms, 600s, 1000ms};
        m_app = std::make_unique<AppFixture>(options);
        QString why;
        QVERIFY2(m_app->start(&why), qPrintable(why));
        QVERIFY(m_app->showMainWindow());
        m_app->showSurface(QStringLiteral("skills"));
        QTRY_VERIFY_WITH_TIMEOUT(store() && m_app->item(QStringLiteral("skills-sync-button")), 10000);
    }

private Q_SLOTS:
    void cleanup()
    {
        m_app.reset();
        QFile::remove(toolPath());
        QDir(QDir::homePath() + QStringLiteral("/.claude/skills")).removeRecursively();
        qunsetenv("VORLIX_SKILLS_SYNC_EXIT");
    }

    // The cards speak of the user's phone, whatever its system, in every language.
    void summariesSpeakOfThePhone_data()
    {
        QTest::addColumn<QString>("language");
        for (const char *code : {"en", "de", "ja", "ko", "zh-Hans"})
            QTest::newRow(code) << QString::fromLatin1(code);
    }
    void summariesSpeakOfThePhone()
    {
        QFETCH(QString, language);
        LanguageManager::shared().setLanguage(language);
        const auto english = qScopeGuard([] { LanguageManager::shared().setLanguage(QStringLiteral("en")); });
        for (const ManagedSkill &skill : SkillInstaller::managedSkills()) {
            const QString summary = LanguageManager::text(skill.summary);
            QVERIFY2(!summary.contains(QLatin1String("iOS")), qPrintable(summary));
        }
    }

    void withoutTheToolNothingSyncs()
    {
        start();
        const int visible = store()->cards()->rowCount();
        QVERIFY(visible > 0);
        QVERIFY(!m_app->item(QStringLiteral("skills-sync-button"))->isEnabled());
        QCOMPARE(status(), QStringLiteral("%1 of %1 skills not installed yet.").arg(visible));
        // Nothing is installed, the skills not shown here neither: no line counts them.
        QCOMPARE(store()->property("internalCount").toInt(), 0);
        QVERIFY(!m_app->item(QStringLiteral("skillsHidden"))->isVisible());
        QVERIFY(m_app->render(QStringLiteral("skills-missing")));
    }

    void syncRunsTheTool_data()
    {
        QTest::addColumn<QByteArray>("exitStatus");
        QTest::addColumn<QString>("expected");
        QTest::newRow("synced") << QByteArray() << "Skills synced.";
        QTest::newRow("the tool fails") << QByteArray("3") << "Sync failed (exit 3) — see the daemon log.";
    }
    void syncRunsTheTool()
    {
        QFETCH(QByteArray, exitStatus);
        QFETCH(QString, expected);
        QDir().mkpath(QFileInfo(toolPath()).path());
        QVERIFY(QFile::link(qEnvironmentVariable("VORLIX_DAEMON_BIN"), toolPath()));
        if (!exitStatus.isEmpty())
            qputenv("VORLIX_SKILLS_SYNC_EXIT", exitStatus);
        start();
        QQuickItem *sync = m_app->item(QStringLiteral("skills-sync-button"));
        QTRY_VERIFY(sync->isEnabled());
        m_app->click(sync);
        QTRY_COMPARE_WITH_TIMEOUT(status(), expected, 30000);
        QVERIFY(QFile::exists(QDir::homePath() + QStringLiteral("/.claude/skills/agent-ask/SKILL.md")));
        QVERIFY(sync->isEnabled());
        if (!exitStatus.isEmpty())
            return;
        QVERIFY(m_app->render(QStringLiteral("skills-synced")));

        QVERIFY(QMetaObject::invokeMethod(store(), "revealSkill", Q_ARG(QString, QStringLiteral("agent-ask"))));
        QTRY_VERIFY(!m_app->fileManager().revealed().isEmpty());
        QVERIFY(m_app->fileManager().revealed().constLast().endsWith(QStringLiteral("/.claude/skills/agent-ask/SKILL.md")));
    }
};

VORLIX_TEST_MAIN_APP(SkillsPageTest)
#include "SkillsPageTest.moc"
