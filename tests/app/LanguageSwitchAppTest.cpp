// A switch of the app's language re-translates what a page already shows,
// in the app's own composition: a text on its own and a text with values
// (whose numbers are formatted again in the new language).

#include "support/AppFixture.h"
#include "support/AppTestMain.h"

#include <Foundation/LanguageManager.h>

#include <QQuickItem>
#include <QTest>

class LanguageSwitchAppTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;

    QString shown(const char *name) const
    {
        QQuickItem *item = m_app->item(QString::fromLatin1(name));
        return item ? item->property("text").toString() : QString();
    }
    // The checklist's progress line as the page should word it now.
    QString progress() const
    {
        return m_app->context().setupChecklist.progressText();
    }

private Q_SLOTS:
    void init()
    {
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
        AppFixture::Options options;
        options.startDaemon = false;
        m_app = std::make_unique<AppFixture>(options);
        QString why;
        QVERIFY2(m_app->start(&why), qPrintable(why));
        QVERIFY(m_app->showMainWindow());
    }
    void cleanup()
    {
        m_app.reset();
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
    }

    void aShownPageFollowsTheLanguage()
    {
        m_app->showSurface(QStringLiteral("setup-status"));
        QTRY_VERIFY(m_app->item(QStringLiteral("setupChecklistProgress")));
        QCOMPARE(shown("setupChecklistTitle"), QStringLiteral("Get this computer ready"));
        QTRY_COMPARE(shown("setupChecklistProgress"), progress());
        QVERIFY(progress().contains(QLatin1String(" of ")));

        for (const char *language : {"de", "ja", "en"}) {
            LanguageManager::shared().setLanguage(QString::fromLatin1(language));
            const QString title = LanguageManager::text(QStringLiteral("macos.setup_checklist_view.get_this_mac_ready"));
            QTRY_COMPARE(shown("setupChecklistTitle"), title);
            QTRY_COMPARE(shown("setupChecklistProgress"), progress());
        }
        QCOMPARE(shown("setupChecklistTitle"), QStringLiteral("Get this computer ready"));
    }
};

VORLIX_TEST_MAIN_APP(LanguageSwitchAppTest)
#include "LanguageSwitchAppTest.moc"
