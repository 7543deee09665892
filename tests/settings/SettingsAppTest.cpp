// The settings page in the app's own composition: its four tabs follow the
// router (and survive leaving the page), each tab shows its sections in
// order, the diagnostics switches show what is stored and a failed store,
// the version card's Alt-click asks for the custom relay dialog, the
// appearance page's choices reach the stored settings and the wallpaper and
// read as tabs and radio buttons;
// screenshots of each tab and of the appearance page with and without a
// wallpaper, light and dark.

#include "support/AppFixture.h"
#include "support/AppTestMain.h"
#include "support/QmlRenderer.h"
#include "support/TestWait.h"

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>
#include <DesktopIsolationCore/VorlixIdentity.h>
#include <Settings/AppearanceSettings.h>
#include <UiKit/SharedWallpaper.h>
#include <UiKit/ThemeManager.h>
#include <UiKit/VovevTheme.h>

#include <QAccessible>
#include <QDeadlineTimer>
#include <QDir>

#include <algorithm>
#include <QFile>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

// Every test gets an app of its own: init() starts the fixture and shows the window, cleanup()
// destroys it. Tests act on QML items found by object name and compare the result with the router,
// the stored settings or the models in context(). Pages and sections appear some time after the
// request, so lookups that depend on them are polled with QTRY macros, and clicks further down a
// page go through reveal() first.
class SettingsAppTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;

    // The reference belongs to the fixture and is good only until cleanup().
    AppContext &context() { return m_app->context(); }
    // Looked up anew on each call, and null when there is no such item; the tests use that to see
    // that a page is gone. A pointer kept from here must not be used after its page has been left.
    QQuickItem *item(const QString &name) { return m_app->item(name); }

    // The page's section names, top to bottom.
    QStringList shownSections()
    {
        // An absent page gives an empty list rather than a failure, so callers can poll this while
        // the page is loading.
        QQuickItem *column = item(QStringLiteral("settingsSections"));
        QStringList names;
        if (!column)
            return names;
        // The order is that of the column's children; their positions are not read.
        for (QQuickItem *child : column->childItems()) {
            // Children without the prefix are passed over. "settingsSection-updates" becomes
            // "updates".
            if (child->objectName().startsWith(QLatin1String("settingsSection-")))
                names << child->objectName().mid(int(qstrlen("settingsSection-")));
        }
        return names;
    }
    // Waits until `target` stays where it is: the page's wrapped texts take
    // a few layout passes to find their height.
    static QQuickItem *settled(QQuickItem *target)
    {
        if (!target)
            return target;
        // Scene coordinates also change when the page scrolls, so this waits out scrolling as well
        // as layout.
        QPointF last = target->mapToScene(QPointF(0, 0));
        int stable = 0;
        const auto still = [&] {
            const QPointF now = target->mapToScene(QPointF(0, 0));
            // Six equal readings in a row are needed and a single move starts the count again. An
            // item that is already still gives its first equal reading at once and the sixth after
            // five pauses of 50 ms, so about 250 ms.
            stable = now == last ? stable + 1 : 0;
            last = now;
            return stable >= 6;
        };
        // Gives up after 10 seconds and returns the item all the same; a caller that depends on
        // the position fails at its own check.
        for (QDeadlineTimer bound(10000); !bound.hasExpired() && !still();)
            TestWait::run(50);
        return target;
    }
    // Scrolls the page until `target` is in view, as the user does.
    QQuickItem *reveal(QQuickItem *target)
    {
        // The offset below is worked out from the target's position, so texts above it must have
        // their final height first.
        settled(target);
        QQuickItem *scroller = item(QStringLiteral("settingsScroller"));
        // Two steps down: the scroller's contentItem is the flickable, and the flickable's
        // contentItem is what moves when it scrolls.
        auto *flickable = scroller ? scroller->property("contentItem").value<QQuickItem *>() : nullptr;
        auto *content = flickable ? flickable->property("contentItem").value<QQuickItem *>() : nullptr;
        if (!target || !content)
            return target;
        // Measured against the moving content, so the result does not depend on how far the page
        // is scrolled now.
        const double y = target->mapToItem(content, QPointF(0, 0)).y();
        // A page shorter than the view would give a negative limit, and std::clamp needs its lower
        // bound not to exceed the upper one.
        const double most = std::max(0.0, flickable->property("contentHeight").toDouble() - flickable->height());
        // Leaves 40 pixels above the target where the page allows it. With y at 900, content 1200
        // high and a view of 600, the limit is 600 and 860 is cut to 600; with y at 20 the page
        // stays at 0.
        flickable->setProperty("contentY", std::clamp(y - 40.0, 0.0, most));
        // The scroll has moved the target, so callers get it back only once its new position holds
        // and can be clicked.
        return settled(target);
    }
    // Clicks a segment of the tab picker, as the user does.
    bool pickTab(const QString &tab)
    {
        QQuickItem *picker = item(QStringLiteral("settingsTabPicker"));
        // The segment is searched inside the picker, because other pickers on the page name their
        // segments with the same prefix.
        QQuickItem *segment = picker ? QmlRenderer::findItem(picker, QStringLiteral("segment-") + tab) : nullptr;
        // False means the segment was not found; whether the click changed the tab is for the
        // caller to check.
        if (!segment)
            return false;
        m_app->click(segment);
        return true;
    }

private Q_SLOTS:
    // A check that fails in here makes Qt Test skip the test function, so no test runs against an
    // app that did not start.
    void init()
    {
        AppFixture::Options options;
        options.startDaemon = false;
        m_app = std::make_unique<AppFixture>(options);
        QString why;
        QVERIFY2(m_app->start(&why), qPrintable(why));
        QVERIFY(m_app->showMainWindow());
        // The wallpaper the last run left is in place before anything is clicked.
        QTRY_VERIFY_WITH_TIMEOUT(context().wallpaper.isLoaded(), 20000);
    }
    // Qt Test calls this after a failed test too, so the next init() does not start beside an old
    // app.
    void cleanup() { m_app.reset(); }

    void tabsFollowTheRouter_data()
    {
        // The same word is the segment's suffix, the router's tab name and the end of the
        // screenshot's name.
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
        // A fresh app opens on the general tab, so for that row the click lands on the segment
        // that is already chosen and must leave it so.
        QCOMPARE(context().router.settingsTab(), QStringLiteral("general"));
        QVERIFY(pickTab(tab));
        // The router has to change within the click itself; the sections follow later and are
        // polled.
        QCOMPARE(context().router.settingsTab(), tab);
        QTRY_COMPARE(shownSections(), sections);
        // Leaving the page and coming back opens it on the same tab.
        m_app->showSurface(QStringLiteral("inbox"));
        // Waits until the old page is really gone. Without this the sections compared below could
        // still be those of the page being left.
        QTRY_VERIFY(!item(QStringLiteral("settingsView")));
        m_app->showSurface(QStringLiteral("settings"));
        QTRY_COMPARE(shownSections(), sections);
        QVERIFY(m_app->render(QStringLiteral("settings-") + tab));
    }

    void tabSetBeforeThePageOpensIt()
    {
        // Set while no settings page exists, so the page has to take its tab from the router when
        // it is created, not just follow later changes.
        context().router.setSettingsTab(QStringLiteral("advanced"));
        m_app->showSurface(QStringLiteral("settings"));
        QTRY_COMPARE(shownSections(), (QStringList{"tmux-source", "diagnostics", "uninstall"}));
    }

    void diagnosticsSwitchShowsAFailedStore()
    {
        context().router.setSettingsTab(QStringLiteral("advanced"));
        m_app->showSurface(QStringLiteral("settings"));
        QQuickItem *toggle = nullptr;
        // The assignment is part of the polled expression: each try looks the item up again, and
        // the pointer is left set once it is found.
        QTRY_VERIFY((toggle = item(QStringLiteral("shareCrashReportsSwitchToggle"))));
        // The test works from whichever state it finds, so the checks below are written against
        // this value and its opposite.
        const bool before = context().crashReporting.isEnabled();
        QCOMPARE(toggle->property("checked").toBool(), before);
        // The diagnostics file cannot be replaced while a folder stands in its place.
        const QString file = VorlixIdentity::resolveHome() + QStringLiteral("/diagnostics.json");
        // The file has to go first, since mkpath() cannot create a folder where a file of that
        // name exists.
        QFile::remove(file);
        QVERIFY(QDir().mkpath(file));
        m_app->click(reveal(toggle));
        QTRY_VERIFY(item(QStringLiteral("shareCrashReportsSwitchError"))->isVisible());
        // A store that fails must leave both the setting and the switch where they were, or the
        // page would show a choice that was not kept.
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
        // Looks for the new value's word in the file: if reporting was on before, the file must
        // now contain "false".
        QVERIFY(written.readAll().contains(before ? "false" : "true"));
    }

    void versionCardAltClickOpensTheCustomRelayDialog()
    {
        m_app->showSurface(QStringLiteral("settings"));
        QQuickItem *area = nullptr;
        QTRY_VERIFY((area = item(QStringLiteral("versionCardClickArea"))));
        reveal(area);
        QSignalSpy dialog(&context().pairing, &DaemonPairing::customURLDialogRequested);
        // Taken after reveal(), because scrolling changes the scene position. The window's mouse
        // events use the same coordinates.
        const QPointF center = area->mapToScene(QPointF(area->width() / 2, area->height() / 2));
        QTest::mouseClick(m_app->window(), Qt::LeftButton, Qt::AltModifier, center.toPoint());
        QCOMPARE(dialog.count(), 1);
        // A plain click on the same spot must not ask for the dialog again, so the count stays at
        // 1.
        QTest::mouseClick(m_app->window(), Qt::LeftButton, Qt::NoModifier, center.toPoint());
        QCOMPARE(dialog.count(), 1);
        QVERIFY(item(QStringLiteral("relayAutoMark")));
        QVERIFY(m_app->render(QStringLiteral("settings-general-cards")));
    }

    void themeChoicesReachTheThemeManager()
    {
        m_app->showSurface(QStringLiteral("settings"));
        QQuickItem *picker = nullptr;
        QTRY_VERIFY((picker = item(QStringLiteral("themeModePicker"))));
        QQuickItem *dark = QmlRenderer::findItem(picker, QStringLiteral("segment-dark"));
        QVERIFY(dark);
        // The segment's position must hold still before the click, or the click could land beside
        // it.
        m_app->click(settled(dark));
        QCOMPARE(ThemeManager::shared()->preferenceName(), QStringLiteral("dark"));
        // The choice has to reach the running theme and the stored preference; the line above
        // covers just the first.
        QCOMPARE(DesktopIsolation::defaults().value(QStringLiteral("appearancePreference")).toString(), QStringLiteral("dark"));
        m_app->click(item(QStringLiteral("themeSwatch-coral")));
        QCOMPARE(ThemeManager::shared()->colorThemeName(), QStringLiteral("coral"));
        QTRY_VERIFY(item(QStringLiteral("themeSwatch-coral"))->property("isSelected").toBool());
        QVERIFY(!item(QStringLiteral("themeSwatch-slate"))->property("isSelected").toBool());
        // ThemeManager::shared() is not owned by this test class, so the mode is put back to
        // system rather than left dark.
        m_app->click(QmlRenderer::findItem(picker, QStringLiteral("segment-system")));
    }

    void appearanceChoicesAreStored()
    {
        m_app->showSurface(QStringLiteral("settings"));
        QQuickItem *picker = nullptr;
        QTRY_VERIFY((picker = item(QStringLiteral("terminalHistoryLimitPicker"))));
        UserDefaults &defaults = DesktopIsolation::defaults();
        // The default is not written to the settings, so a key found after the click can only come
        // from the click.
        QVERIFY(!defaults.contains(QLatin1String(AppearanceSettings::historyLimitKey)));
        m_app->click(reveal(QmlRenderer::findItem(picker, QStringLiteral("segment-0"))));
        // Checked before the value because a missing key also reads as 0, which is the very number
        // expected here.
        QVERIFY(defaults.contains(QLatin1String(AppearanceSettings::historyLimitKey)));
        QCOMPARE(defaults.value(QLatin1String(AppearanceSettings::historyLimitKey)).toInt(), 0);
        QQuickItem *copy = item(QStringLiteral("copyOnSelectToggle"));
        QVERIFY(copy);
        QCOMPARE(copy->property("checked").toBool(), true);
        m_app->click(reveal(copy));
        // The same precaution: a missing key would read as false and look like a stored choice.
        QVERIFY(defaults.contains(QLatin1String(AppearanceSettings::copyOnSelectKey)));
        QCOMPARE(defaults.value(QLatin1String(AppearanceSettings::copyOnSelectKey)).toBool(), false);
        QTRY_COMPARE(copy->property("checked").toBool(), false);
    }

    // Switches read the right way round: "on" fills its track with the
    // theme's accent and, on the dark card, is plainly brighter than "off".
    void switchesShowOnInTheAccent()
    {
        m_app->showSurface(QStringLiteral("settings"));
        QQuickItem *copy = nullptr;
        QTRY_VERIFY((copy = item(QStringLiteral("copyOnSelectToggle"))));
        reveal(copy);
        // Cuts the switch's indicator out of a picture of the window. The picture is in device
        // pixels and the item in logical ones, hence the scale: at a ratio of 2, an indicator at
        // (100, 50) sized 40 by 20 is copied from (200, 100) at 80 by 40.
        const auto track = [&] {
            auto *indicator = copy->property("indicator").value<QQuickItem *>();
            const QRectF area = indicator->mapRectToScene(QRectF(0, 0, indicator->width(), indicator->height()));
            const QImage shot = m_app->window()->grabWindow();
            const qreal scale = shot.devicePixelRatio();
            return shot.copy(QRectF(area.topLeft() * scale, area.size() * scale).toAlignedRect());
        };
        // The mean HSL lightness of the pixels, from 0 for black to 1 for white.
        const auto meanLuminance = [](const QImage &image) {
            double sum = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x)
                    sum += QColor(image.pixel(x, y)).lightnessF();
            }
            return sum / (image.width() * image.height());
        };
        // The share of pixels, 0 to 1, whose red, green and blue differences from the accent add
        // up to less than 40. For an accent of (200, 80, 60), a pixel of (190, 90, 70) is 30 away
        // and counts; (180, 90, 70) is 40 away and does not.
        const auto accentShare = [](const QImage &image, const QColor &accent) {
            int near = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c(image.pixel(x, y));
                    near += std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green())
                                + std::abs(c.blue() - accent.blue()) < 40;
                }
            }
            return double(near) / (image.width() * image.height());
        };
        for (const bool dark : {false, true}) {
            AppFixture::setDarkAppearance(dark);
            // The change of appearance reaches the item's theme after a delay; the accent and the
            // pictures below must belong to the new one.
            QTRY_COMPARE(qmlAttachedPropertiesObject<VovevTheme>(copy)->property("dark").toBool(), dark);
            // The first pass leaves the switch off, so the second has to turn it on again before
            // taking its "on" picture.
            if (!copy->property("checked").toBool())
                m_app->click(copy);
            QTRY_VERIFY(copy->property("checked").toBool());
            const QColor accent = qmlAttachedPropertiesObject<VovevTheme>(copy)->property("accent").value<QColor>();
            const QImage on = track();
            m_app->click(copy);
            QTRY_VERIFY(!copy->property("checked").toBool());
            const QImage off = track();
            // The two limits lie far apart, so a switch painted the wrong way round fails both of
            // them.
            QVERIFY2(accentShare(on, accent) > 0.3, qPrintable(QStringLiteral("on: %1 of the track in the accent").arg(accentShare(on, accent))));
            QVERIFY(accentShare(off, accent) < 0.05);
            // Brightness tells on from off just on the dark card; the light appearance is judged
            // by the accent alone.
            if (dark)
                QVERIFY2(meanLuminance(on) > meanLuminance(off) + 0.1,
                         qPrintable(QStringLiteral("on %1, off %2").arg(meanLuminance(on)).arg(meanLuminance(off))));
        }
        AppFixture::setDarkAppearance(false);
    }

    // To a screen reader the tabs are page tabs named by their titles, the
    // open one checked and selected, and the theme modes radio buttons named
    // by their words alone (no symbol), the chosen one checked.
    void choicesReadAsTabsAndRadioButtons()
    {
        m_app->showSurface(QStringLiteral("settings"));
        QTRY_COMPARE(shownSections(), (QStringList{"appearance", "launch-at-login", "language", "version", "updates"}));
        // Qt may leave accessibility off while no assistive tool asks for it, so the test switches
        // it on before querying and off again at the end.
        QAccessible::setActive(true);
        // A missing segment or interface yields no role and an empty name, so it shows up as a
        // failed comparison instead of a null dereference.
        const auto read = [](QQuickItem *segment) {
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(segment);
            return accessible ? std::make_tuple(accessible->role(), accessible->text(QAccessible::Name), accessible->state())
                              : std::make_tuple(QAccessible::NoRole, QString(), QAccessible::State());
        };
        QQuickItem *tabs = item(QStringLiteral("settingsTabPicker"));
        QVERIFY(tabs);
        QCOMPARE(QAccessible::queryAccessibleInterface(tabs)->role(), QAccessible::PageTabList);
        const auto [tabRole, tabName, tabState] = read(QmlRenderer::findItem(tabs, QStringLiteral("segment-general")));
        QCOMPARE(tabRole, QAccessible::PageTab);
        QCOMPARE(tabName, QStringLiteral("General"));
        QVERIFY(tabState.checked && tabState.selected);
        const auto [otherRole, otherName, otherState] = read(QmlRenderer::findItem(tabs, QStringLiteral("segment-storage")));
        QCOMPARE(otherRole, QAccessible::PageTab);
        QVERIFY(!otherState.checked && !otherState.selected);

        QQuickItem *modes = item(QStringLiteral("themeModePicker"));
        QVERIFY(modes);
        QStringList names;
        int chosen = 0;
        for (const char *mode : {"system", "light", "dark"}) {
            const auto [role, name, state] = read(QmlRenderer::findItem(modes, QStringLiteral("segment-") + QLatin1String(mode)));
            QCOMPARE(role, QAccessible::RadioButton);
            names << name;
            // The checked flag is a single bit, so this counts the chosen modes, and exactly one
            // is allowed.
            chosen += state.checked;
        }
        QCOMPARE(names, (QStringList{"System", "Light", "Dark"}));
        QCOMPARE(chosen, 1);
        QAccessible::setActive(false);
    }

    // A tab opens at its top, whatever the last one was scrolled to.
    void aTabOpensAtItsTop()
    {
        m_app->showSurface(QStringLiteral("settings"));
        QTRY_COMPARE(shownSections(), (QStringList{"appearance", "launch-at-login", "language", "version", "updates"}));
        // The scroller outlives a change of tab, so the same pointer is used before and after it.
        auto *flickable = item(QStringLiteral("settingsScroller"))->property("contentItem").value<QQuickItem *>();
        QVERIFY(flickable);
        // The last section comes to rest once the texts above it have their height; before that,
        // contentHeight could still change.
        settled(item(QStringLiteral("settingsSection-updates")));
        const double most = flickable->property("contentHeight").toDouble() - flickable->height();
        // Without a real distance to scroll, the page would be at 0 anyway and the final check
        // would prove nothing.
        QVERIFY(most > 100);
        flickable->setProperty("contentY", most);
        QVERIFY(pickTab(QStringLiteral("advanced")));
        // The new tab's sections have to be there first, so that the position read next is the new
        // tab's.
        QTRY_COMPARE(shownSections(), (QStringList{"tmux-source", "diagnostics", "uninstall"}));
        QTRY_COMPARE(flickable->property("contentY").toDouble(), 0.0);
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
        // Picking a picture finishes in the background, so the id is polled before the option's
        // own mark is read.
        QTRY_COMPARE_WITH_TIMEOUT(wallpaper.selectedGalleryIdText(), QStringLiteral("canyon"), 20000);
        QTRY_VERIFY(canyon->property("isSelected").toBool());
        QVERIFY(item(QStringLiteral("terminalWallpaperRemoveButton"))->isVisible());
        QVERIFY(item(QStringLiteral("wallpaperSliders"))->isEnabled());
        QVERIFY(m_app->render(QStringLiteral("settings-appearance-wallpaper")));
        m_app->click(item(QStringLiteral("wallpaperGalleryOption-none")));
        QTRY_VERIFY(!wallpaper.hasImage());
        QTRY_VERIFY(!SharedWallpaper::instance()->isActive());
        QTRY_VERIFY(!item(QStringLiteral("terminalWallpaperRemoveButton"))->isVisible());
        // Without a wallpaper the sliders stay on the page but are disabled and drawn at half
        // strength.
        QVERIFY(!item(QStringLiteral("wallpaperSliders"))->isEnabled());
        QCOMPARE(item(QStringLiteral("wallpaperSliders"))->opacity(), 0.5);
        QVERIFY(m_app->render(QStringLiteral("settings-appearance-glass")));
    }
};

VORLIX_TEST_MAIN_APP(SettingsAppTest)
#include "SettingsAppTest.moc"
