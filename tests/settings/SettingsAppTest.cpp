// The settings page in the app's own composition: its four tabs follow the
// router (and survive leaving the page), each tab shows its sections in
// order, the diagnostics switches show what is stored and a failed store,
// the version card's Alt-click asks for the custom relay dialog, the
// appearance page's choices reach the stored settings and the wallpaper;
// screenshots of each tab and of the appearance page with and without a
// wallpaper, light and dark.

#include "support/AppFixture.h"
#include "support/AppTestMain.h"
#include "support/QmlRenderer.h"

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>
#include <DesktopIsolationCore/VorlixIdentity.h>
#include <Settings/AppearanceSettings.h>
#include <UiKit/SharedWallpaper.h>

#include <QDir>

#include <algorithm>
#include <QFile>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

class SettingsAppTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;

    AppContext &context() { return m_app->context(); }
    QQuickItem *item(const QString &name) { return m_app->item(name); }

    // The page's section names, top to bottom.
    QStringList shownSections()
    {
        QQuickItem *column = item(QStringLiteral("settingsSections"));
        QStringList names;
        if (!column)
            return names;
        for (QQuickItem *child : column->childItems()) {
            if (child->objectName().startsWith(QLatin1String("settingsSection-")))
                names << child->objectName().mid(int(qstrlen("settingsSection-")));
        }
        return names;
    }
    // Scrolls the page until `target` is in view, as the user does.
    QQuickItem *reveal(QQuickItem *target)
    {
        QQuickItem *scroller = item(QStringLiteral("settingsScroller"));
        auto *flickable = scroller ? scroller->property("contentItem").value<QQuickItem *>() : nullptr;
        auto *content = flickable ? flickable->property("contentItem").value<QQuickItem *>() : nullptr;
        if (!target || !content)
            return target;
        const double y = target->mapToItem(content, QPointF(0, 0)).y();
        const double most = std::max(0.0, flickable->property("contentHeight").toDouble() - flickable->height());
        flickable->setProperty("contentY", std::clamp(y - 40.0, 0.0, most));
        return target;
    }
    // Clicks a segment of the tab picker, as the user does.
    bool pickTab(const QString &tab)
    {
        QQuickItem *picker = item(QStringLiteral("settingsTabPicker"));
        QQuickItem *segment = picker ? QmlRenderer::findItem(picker, QStringLiteral("segment-") + tab) : nullptr;
        if (!segment)
            return false;
        m_app->click(segment);
        return true;
    }

private Q_SLOTS:
    void init()
    {
        AppFixture::Options options;
        options.startDaemon = false;
        m_app = std::make_unique<AppFixture>(options);
        QString why;
        QVERIFY2(m_app->start(&why), qPrintable(why));
        QVERIFY(m_app->showMainWindow());
    }
    void cleanup() { m_app.reset(); }

    void tabsFollowTheRouter_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QStringList>("sections");
        QTest::newRow("general") << "general"
                                 << QStringList{"appearance", "launch-at-login", "language", "version", "updates"};
        QTest::newRow("agents") << "agents" << QStringList{"routing"};
        QTest::newRow("storage") << "storage" << QStringList{"storage"};
        QTest::newRow("advanced") << "advanced" << QStringList{"tmux-source", "diagnostics", "uninstall"};
    }
    void tabsFollowTheRouter()
    {
        QFETCH(QString, tab);
        QFETCH(QStringList, sections);
        m_app->showSurface(QStringLiteral("settings"));
        QTRY_VERIFY(item(QStringLiteral("settingsView")));
        QCOMPARE(context().router.settingsTab(), QStringLiteral("general"));
        QVERIFY(pickTab(tab));
        QCOMPARE(context().router.settingsTab(), tab);
        QTRY_COMPARE(shownSections(), sections);
        // Leaving the page and coming back opens it on the same tab.
        m_app->showSurface(QStringLiteral("inbox"));
        QTRY_VERIFY(!item(QStringLiteral("settingsView")));
        m_app->showSurface(QStringLiteral("settings"));
        QTRY_COMPARE(shownSections(), sections);
        QVERIFY(m_app->render(QStringLiteral("settings-") + tab));
    }

    void tabSetBeforeThePageOpensIt()
    {
        context().router.setSettingsTab(QStringLiteral("advanced"));
        m_app->showSurface(QStringLiteral("settings"));
        QTRY_COMPARE(shownSections(), (QStringList{"tmux-source", "diagnostics", "uninstall"}));
    }

    void diagnosticsSwitchShowsAFailedStore()
    {
        context().router.setSettingsTab(QStringLiteral("advanced"));
        m_app->showSurface(QStringLiteral("settings"));
        QQuickItem *toggle = nullptr;
        QTRY_VERIFY((toggle = item(QStringLiteral("shareCrashReportsSwitchToggle"))));
        const bool before = context().crashReporting.isEnabled();
        QCOMPARE(toggle->property("checked").toBool(), before);
        // The diagnostics file cannot be replaced while a folder stands in its place.
        const QString file = VorlixIdentity::resolveHome() + QStringLiteral("/diagnostics.json");
        QFile::remove(file);
        QVERIFY(QDir().mkpath(file));
        m_app->click(reveal(toggle));
        QTRY_VERIFY(item(QStringLiteral("shareCrashReportsSwitchError"))->isVisible());
        QCOMPARE(context().crashReporting.isEnabled(), before);
        QCOMPARE(toggle->property("checked").toBool(), before);
        // Once the file can be written, the switch flips and the error goes.
        QVERIFY(QDir(file).removeRecursively());
        m_app->click(reveal(toggle));
        QTRY_COMPARE(context().crashReporting.isEnabled(), !before);
        QCOMPARE(toggle->property("checked").toBool(), !before);
        QVERIFY(!item(QStringLiteral("shareCrashReportsSwitchError"))->isVisible());
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().contains(before ? "false" : "true"));
    }

    void versionCardAltClickOpensTheCustomRelayDialog()
    {
        m_app->showSurface(QStringLiteral("settings"));
        QQuickItem *area = nullptr;
        QTRY_VERIFY((area = item(QStringLiteral("versionCardClickArea"))));
        reveal(area);
        QSignalSpy dialog(&context().pairing, &DaemonPairing::customURLDialogRequested);
        const QPointF center = area->mapToScene(QPointF(area->width() / 2, area->height() / 2));
        QTest::mouseClick(m_app->window(), Qt::LeftButton, Qt::AltModifier, center.toPoint());
        QCOMPARE(dialog.count(), 1);
        QTest::mouseClick(m_app->window(), Qt::LeftButton, Qt::NoModifier, center.toPoint());
        QCOMPARE(dialog.count(), 1);
        QVERIFY(item(QStringLiteral("relayAutoMark")));
    }

    void appearanceChoicesAreStored()
    {
        m_app->showSurface(QStringLiteral("settings"));
        QQuickItem *picker = nullptr;
        QTRY_VERIFY((picker = item(QStringLiteral("terminalHistoryLimitPicker"))));
        UserDefaults &defaults = DesktopIsolation::defaults();
        QVERIFY(!defaults.contains(QLatin1String(AppearanceSettings::historyLimitKey)));
        m_app->click(reveal(QmlRenderer::findItem(picker, QStringLiteral("segment-0"))));
        QCOMPARE(defaults.value(QLatin1String(AppearanceSettings::historyLimitKey)).toInt(), 0);
        QQuickItem *copy = item(QStringLiteral("copyOnSelectToggle"));
        QVERIFY(copy);
        QCOMPARE(copy->property("checked").toBool(), true);
        m_app->click(reveal(copy));
        QCOMPARE(defaults.value(QLatin1String(AppearanceSettings::copyOnSelectKey)).toBool(), false);
        QTRY_COMPARE(copy->property("checked").toBool(), false);
    }

    void wallpaperGalleryAndNone()
    {
        MacTerminalWallpaperSettings &wallpaper = context().wallpaper;
        // A first start puts the lake in place, and every window shows it.
        QTRY_COMPARE_WITH_TIMEOUT(wallpaper.selectedGalleryIdText(), QStringLiteral("lake"), 20000);
        QVERIFY(SharedWallpaper::instance()->isActive());
        m_app->showSurface(QStringLiteral("settings"));
        QQuickItem *canyon = nullptr;
        QTRY_VERIFY((canyon = item(QStringLiteral("wallpaperGalleryOption-canyon"))));
        m_app->click(canyon);
        QTRY_COMPARE_WITH_TIMEOUT(wallpaper.selectedGalleryIdText(), QStringLiteral("canyon"), 20000);
        QTRY_VERIFY(canyon->property("isSelected").toBool());
        QVERIFY(item(QStringLiteral("terminalWallpaperRemoveButton"))->isVisible());
        QVERIFY(item(QStringLiteral("wallpaperSliders"))->isEnabled());
        QVERIFY(m_app->render(QStringLiteral("settings-appearance-wallpaper")));
        m_app->click(item(QStringLiteral("wallpaperGalleryOption-none")));
        QTRY_VERIFY(!wallpaper.hasImage());
        QTRY_VERIFY(!SharedWallpaper::instance()->isActive());
        QTRY_VERIFY(!item(QStringLiteral("terminalWallpaperRemoveButton"))->isVisible());
        QVERIFY(!item(QStringLiteral("wallpaperSliders"))->isEnabled());
        QCOMPARE(item(QStringLiteral("wallpaperSliders"))->opacity(), 0.5);
        QVERIFY(m_app->render(QStringLiteral("settings-appearance-glass")));
    }
};

VORLIX_TEST_MAIN_APP(SettingsAppTest)
#include "SettingsAppTest.moc"
