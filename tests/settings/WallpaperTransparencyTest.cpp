/*
 * Checks how a stored dim amount becomes a wallpaper transparency and how that value then seeds
 * the terminal's. The pure conversion runs on tables of numbers; the two "IfNeeded" steps run on
 * preference files in the temporary home. They go in the order migrate, then seed, because the
 * seed reads the key that the migration writes. Each store has a file of its own, since a key left
 * by another case would stop the step being tested.
 */
#include "support/TempHome.h"
#include "support/TestMain.h"

#include <DesktopIsolationCore/UserDefaults.h>
#include <Settings/MacWallpaperTransparency.h>

#include <cmath>

// The one-time carry-over of an old wallpaper dim amount to the wallpaper
// transparency with the closest scrim, and the seeding of the terminal
// background transparency from it; each writes only a missing key.
class WallpaperTransparencyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void migrate_data()
    {
        QTest::addColumn<double>("dim");
        QTest::addColumn<double>("luminance");  // < 0: unknown
        QTest::addColumn<double>("expected");
        QTest::newRow("dim 1.0") << 1.0 << -1.0 << 0.60;
        // The same result as with unknown luminance: in these rows a bright wallpaper does not
        // move the answer.
        QTest::newRow("dim 1.0 on a bright wallpaper") << 1.0 << 0.9 << 0.60;
        QTest::newRow("dim 0.7") << 0.7 << -1.0 << 0.84;
        QTest::newRow("dim 0.5") << 0.5 << -1.0 << 1.00;
        QTest::newRow("dim 0.4") << 0.4 << -1.0 << 1.07;
        QTest::newRow("dim 0.0") << 0.0 << -1.0 << 1.07;
        QTest::newRow("negative dim is none") << -3.0 << -1.0 << 1.07;
        // The same line would give -0.2 here, so the result stops at the lower end of the range,
        // 0.2.
        QTest::newRow("dim 2.0") << 2.0 << -1.0 << 0.20;
        QTest::newRow("dim 2.0, bright") << 2.0 << 0.9 << 0.20;
    }
    void migrate()
    {
        QFETCH(double, dim);
        QFETCH(double, luminance);
        QFETCH(double, expected);
        const double t = MacWallpaperTransparency::migrate(dim, luminance < 0 ? std::nullopt : std::optional(luminance));
        // The tolerance absorbs the rounding a running sum gathers, yet is too small to accept
        // 1.08 for 1.07. Seventeen digits print a double without loss.
        QVERIFY2(std::abs(t - expected) < 0.005, qPrintable(QString::number(t, 'g', 17)));
        // Never the end of the range itself: the running sum passes 1.08 first.
        QVERIFY(t < 1.075);
    }

    void migratesOnceAndSeedsTheTerminal()
    {
        UserDefaults defaults(TempHome::current()->path(QStringLiteral("prefs.ini")));
        defaults.setValue(MacWallpaperTransparency::dimKey, 1.0);
        const std::optional<double> migrated = MacWallpaperTransparency::migrateIfNeeded(defaults, std::nullopt);
        QVERIFY(migrated);
        QVERIFY(std::abs(*migrated - 0.60) < 0.005);
        // Compares exactly: the terminal gets the very value the migration returned, not a second
        // calculation.
        QCOMPARE(MacWallpaperTransparency::seedTerminalAxisIfNeeded(defaults), migrated);
        // Again on the same store: nothing.
        QCOMPARE(MacWallpaperTransparency::migrateIfNeeded(defaults, 0.9), std::nullopt);
        QCOMPARE(MacWallpaperTransparency::seedTerminalAxisIfNeeded(defaults), std::nullopt);
        // The old dim value stays in the store, so what stops the second migration is the
        // transparency key already being there.
        QVERIFY(defaults.contains(MacWallpaperTransparency::dimKey));
    }

    void seedBounds_data()
    {
        QTest::addColumn<double>("transparency");
        QTest::addColumn<double>("seeded");
        // The seed is clamped to the bounds themselves, so unlike migrate() it can return 1.08.
        QTest::newRow("above the range") << 1.3 << 1.08;
        QTest::newRow("below the range") << 0.1 << 0.2;
        QTest::newRow("in range") << 0.7 << 0.7;
    }
    void seedBounds()
    {
        QFETCH(double, transparency);
        QFETCH(double, seeded);
        // The row's tag names the file, so a terminal key written by one row can't block the seed
        // in the next.
        UserDefaults defaults(TempHome::current()->path(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".ini")));
        defaults.setValue(MacWallpaperTransparency::transparencyKey, transparency);
        QCOMPARE(MacWallpaperTransparency::migrateIfNeeded(defaults, std::nullopt), std::nullopt);
        QCOMPARE(MacWallpaperTransparency::seedTerminalAxisIfNeeded(defaults), std::optional(seeded));
        QCOMPARE(defaults.value(MacWallpaperTransparency::terminalTransparencyKey).toDouble(), seeded);
    }

    void newUserGetsNothing()
    {
        UserDefaults defaults(TempHome::current()->path(QStringLiteral("new.ini")));
        // A known luminance alone starts nothing; without a stored dim there is nothing to carry
        // over.
        QCOMPARE(MacWallpaperTransparency::migrateIfNeeded(defaults, 0.5), std::nullopt);
        QCOMPARE(MacWallpaperTransparency::seedTerminalAxisIfNeeded(defaults), std::nullopt);
        // Checks the store as well as the return values, so that a new user is not pinned to a
        // written default.
        QVERIFY(!defaults.contains(MacWallpaperTransparency::transparencyKey));
        QVERIFY(!defaults.contains(MacWallpaperTransparency::terminalTransparencyKey));
    }
};

VORLIX_TEST_MAIN_CORE(WallpaperTransparencyTest)
#include "WallpaperTransparencyTest.moc"
