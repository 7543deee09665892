/*
 * Exercises the theme manager against a throwaway settings file, a fake system appearance and a
 * palette flag, so nothing depends on the desktop running the tests. The manager reads the stored
 * preference and accent when it is built, then passes accent changes on to the process-wide accent
 * bridge and scheme changes to its own signals. Each test sets up the store, the fake or the
 * bridge first, builds the manager next and attaches signal spies last, so that the spies count
 * only what the test itself causes.
 */
#include "support/FullDisk.h"
#include "support/TestMain.h"

#include <UiKit/ThemeAccentBridge.h>
#include <UiKit/ThemeManager.h>

#include <DesktopIsolationCore/UserDefaults.h>
#include <Platform/FakeSystemAppearance.h>

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

class ThemeManagerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void freshSuiteLoadsDefaultsAndWritesNothing();
    void storedValues_data();
    void storedValues();
    void settingWritesEveryTimeAndUpdatesTheBridge();
    void resolveSystemColorScheme_data();
    void resolveSystemColorScheme();
    void followsThePortalAndPublishesOnlyChanges();
    void effectiveSchemeFollowsThePreference();
    void failedWriteIsReported();

private:
    // Holds the settings file of the current run. A new folder each time keeps values stored by
    // one test out of the next.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    // Parented to the test object but deleted by hand in cleanup(); deleting a child takes it off
    // its parent's list, so it is not freed twice.
    FakeSystemAppearance *m_portal = nullptr;
    bool m_paletteDark = false;

    // Can only be called after init() has filled the members. The lambda captures the test object
    // and not the flag's value, so a manager already built sees later changes of m_paletteDark.
    // Tests keep the result in a local variable, which is gone before cleanup() deletes the fake
    // it points to.
    std::unique_ptr<ThemeManager> makeManager()
    {
        return std::make_unique<ThemeManager>(*m_defaults, m_portal, [this] { return m_paletteDark; });
    }
};

// QtTest calls this before every test function and again before every data row, so each row of
// storedValues() also starts with an empty store.
void ThemeManagerTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_defaults = std::make_unique<UserDefaults>(m_dir->filePath(QStringLiteral("suite.ini")));
    m_portal = new FakeSystemAppearance(this);
    m_paletteDark = false;
    // The bridge is shared by the whole process and would otherwise keep the accent of the
    // previous test.
    ThemeAccentBridge::setTheme(ColorTheme::Slate);
}

void ThemeManagerTest::cleanup()
{
    delete m_portal;
    m_portal = nullptr;
}

void ThemeManagerTest::freshSuiteLoadsDefaultsAndWritesNothing()
{
    // init() left the bridge at Slate, which is also the default. Moving it to Indigo first proves
    // that building the manager pushes its theme to the bridge.
    ThemeAccentBridge::setTheme(ColorTheme::Indigo);
    auto manager = makeManager();
    QCOMPARE(manager->preference(), AppearancePreference::System);
    QCOMPARE(manager->colorTheme(), ColorTheme::Slate);
    QCOMPARE(ThemeAccentBridge::theme(), ColorTheme::Slate);
    // Reading a default must not turn it into a stored choice, so both keys stay absent.
    QVERIFY(!m_defaults->contains(ThemeManager::preferenceKey));
    QVERIFY(!m_defaults->contains(ThemeManager::colorThemeKey));
}

void ThemeManagerTest::storedValues_data()
{
    QTest::addColumn<QString>("storedPreference");
    QTest::addColumn<QString>("storedTheme");
    QTest::addColumn<AppearancePreference>("preference");
    QTest::addColumn<ColorTheme>("theme");
    QTest::newRow("exact values") << "dark" << "coral" << AppearancePreference::Dark << ColorTheme::Coral;
    QTest::newRow("light and sage") << "light" << "sage" << AppearancePreference::Light << ColorTheme::Sage;
    // Stored words are matched with their case. One that does not match falls back to System or
    // Slate, just like an unknown word.
    QTest::newRow("capitalised") << "Dark" << "Coral" << AppearancePreference::System << ColorTheme::Slate;
    QTest::newRow("unknown words") << "night" << "teal" << AppearancePreference::System << ColorTheme::Slate;
    QTest::newRow("explicit system") << "system" << "indigo" << AppearancePreference::System << ColorTheme::Indigo;
}

void ThemeManagerTest::storedValues()
{
    QFETCH(QString, storedPreference);
    QFETCH(QString, storedTheme);
    QFETCH(AppearancePreference, preference);
    QFETCH(ColorTheme, theme);
    m_defaults->setValue(ThemeManager::preferenceKey, storedPreference);
    m_defaults->setValue(ThemeManager::colorThemeKey, storedTheme);
    auto manager = makeManager();
    QCOMPARE(manager->preference(), preference);
    QCOMPARE(manager->colorTheme(), theme);
    QCOMPARE(ThemeAccentBridge::theme(), theme);
    // Loading never rewrites what was stored.
    QCOMPARE(m_defaults->value(ThemeManager::preferenceKey).toString(), storedPreference);
    QCOMPARE(m_defaults->value(ThemeManager::colorThemeKey).toString(), storedTheme);
}

void ThemeManagerTest::settingWritesEveryTimeAndUpdatesTheBridge()
{
    auto manager = makeManager();
    // Created after the manager, so the theme pushed while loading is not counted and the single
    // change to Coral gives exactly 1.
    QSignalSpy bridgeSpy(ThemeAccentBridge::instance(), &ThemeAccentBridge::themeChanged);
    manager->setColorTheme(ColorTheme::Coral);
    QCOMPARE(m_defaults->value(ThemeManager::colorThemeKey).toString(), QStringLiteral("coral"));
    QCOMPARE(ThemeAccentBridge::instance()->accent(), QColor::fromRgb(201, 100, 66));
    QCOMPARE(bridgeSpy.count(), 1);

    // The same value is written again (the stored text is restored if edited).
    m_defaults->setValue(ThemeManager::colorThemeKey, QStringLiteral("CORAL"));
    // This spy starts when the theme is already Coral. Writing to the store and announcing a
    // change are separate: the second call repairs the text but emits nothing.
    QSignalSpy themeSpy(manager.get(), &ThemeManager::colorThemeChanged);
    manager->setColorTheme(ColorTheme::Coral);
    QCOMPARE(m_defaults->value(ThemeManager::colorThemeKey).toString(), QStringLiteral("coral"));
    QCOMPARE(themeSpy.count(), 0);

    manager->setPreferenceName(QStringLiteral("dark"));
    QCOMPARE(m_defaults->value(ThemeManager::preferenceKey).toString(), QStringLiteral("dark"));
    // The preference follows the same rule: with the key removed behind the manager's back,
    // setting the value it already has must bring the key back.
    m_defaults->remove(ThemeManager::preferenceKey);
    manager->setPreference(AppearancePreference::Dark);
    QCOMPARE(m_defaults->value(ThemeManager::preferenceKey).toString(), QStringLiteral("dark"));

    // Unknown names from QML change nothing.
    manager->setColorThemeName(QStringLiteral("Teal"));
    QCOMPARE(manager->colorTheme(), ColorTheme::Coral);
}

void ThemeManagerTest::resolveSystemColorScheme_data()
{
    QTest::addColumn<int>("portal");  // -1: absent
    QTest::addColumn<bool>("paletteDark");
    QTest::addColumn<ThemeManager::Scheme>("expected");
    // In the desktop portal's color-scheme setting 1 asks for dark, 2 for light and 0 states no
    // preference. The palette counts only when there is no portal value at all, which is why 0
    // with a dark palette is still light.
    QTest::newRow("portal prefers dark") << 1 << false << ThemeManager::Scheme::Dark;
    QTest::newRow("portal prefers light over a dark palette") << 2 << true << ThemeManager::Scheme::Light;
    QTest::newRow("portal without preference is light") << 0 << true << ThemeManager::Scheme::Light;
    QTest::newRow("no portal, dark palette") << -1 << true << ThemeManager::Scheme::Dark;
    QTest::newRow("no portal, light palette") << -1 << false << ThemeManager::Scheme::Light;
}

void ThemeManagerTest::resolveSystemColorScheme()
{
    QFETCH(int, portal);
    QFETCH(bool, paletteDark);
    QFETCH(ThemeManager::Scheme, expected);
    const std::optional<uint> value = portal < 0 ? std::nullopt : std::optional<uint>(uint(portal));
    QCOMPARE(ThemeManager::resolveSystemColorScheme(value, paletteDark), expected);
}

void ThemeManagerTest::followsThePortalAndPublishesOnlyChanges()
{
    // Set before the manager exists, to show that it reads the portal's current value when built
    // and does not wait for a change.
    m_portal->setColorScheme(1);
    auto manager = makeManager();
    QCOMPARE(manager->systemColorScheme(), ThemeManager::Scheme::Dark);
    QVERIFY(manager->isDark());

    QSignalSpy spy(manager.get(), &ThemeManager::systemColorSchemeChanged);
    // The scheme is dark already, so reading it again publishes nothing.
    manager->refreshSystemColorScheme();
    QCOMPARE(spy.count(), 0);

    m_portal->setColorScheme(2);
    // Checked without running an event loop, so the change has to arrive during setColorScheme()
    // itself.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(manager->systemColorSchemeName(), QStringLiteral("light"));

    // Losing the portal falls back to the palette.
    m_paletteDark = true;
    m_portal->setColorScheme(std::nullopt);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(manager->systemColorScheme(), ThemeManager::Scheme::Dark);
}

void ThemeManagerTest::effectiveSchemeFollowsThePreference()
{
    m_portal->setColorScheme(1);
    auto manager = makeManager();
    QSignalSpy spy(manager.get(), &ThemeManager::effectiveSchemeChanged);
    manager->setPreference(AppearancePreference::Light);
    QVERIFY(!manager->isDark());
    // The portal asks for dark and the preference starts as System, so choosing Light flips the
    // visible scheme once.
    QCOMPARE(spy.count(), 1);
    // A system switch under an explicit choice changes nothing visible.
    m_portal->setColorScheme(2);
    QCOMPARE(spy.count(), 1);
    // The system is light by now, so going dark here can only come from the explicit choice.
    manager->setPreference(AppearancePreference::Dark);
    QVERIFY(manager->isDark());
    QCOMPARE(spy.count(), 2);
}

void ThemeManagerTest::failedWriteIsReported()
{
    // A full disk: the store cannot be written.
    ThemeManager manager(*m_defaults, nullptr, [] { return false; });
    QVERIFY(manager.saveError().isEmpty());
    FullDisk full(m_dir->path());
    manager.setColorTheme(ColorTheme::Sage);
    QVERIFY(!manager.saveError().isEmpty());
    // The choice stays in effect for the session even though it could not be saved; only
    // saveError() tells the two cases apart.
    QCOMPARE(manager.colorTheme(), ColorTheme::Sage);
}

VORLIX_TEST_MAIN_GUI(ThemeManagerTest)
#include "ThemeManagerTest.moc"
