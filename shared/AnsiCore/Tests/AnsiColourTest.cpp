/*
 * Checks the colour arithmetic behind converted terminal text: canvas luminances, the palette
 * lookup by SGR code, and the adjustment of 24-bit colours for contrast. The adjustment tests
 * solve the contrast formula for a target luminance, then check that the result reaches it and
 * that one blend step less would miss it. That pins the smallest sufficient change without
 * hard-coding the resulting colour.
 */
#include <AnsiCore/AnsiContrast.h>
#include <AnsiCore/AnsiPalette.h>

#include "support/TestMain.h"

namespace {

// 2^-14, the width left after halving the interval 0..1 fourteen times.
constexpr double kBlendStep = 1.0 / 16384.0;

double luminanceOf(const AnsiRgb &c) { return AnsiContrast::relativeLuminance(c); }

} // namespace

class AnsiColourTest : public QObject {
    Q_OBJECT

private slots:
    void canvasLuminances()
    {
        QVERIFY(qFuzzyCompare(AnsiContrast::relativeLuminance(0.97, 0.97, 0.98), AnsiContrast::lightCanvasLuminance));
        QVERIFY(qFuzzyCompare(AnsiContrast::relativeLuminance(0.11, 0.11, 0.118), AnsiContrast::darkCanvasLuminance));
        // The comparison is relative, so against zero it passes for an exact zero alone.
        QCOMPARE(AnsiContrast::relativeLuminance(0, 0, 0), 0.0);
        QVERIFY(qFuzzyCompare(AnsiContrast::relativeLuminance(1, 1, 1), 1.0));
        // (1.0 + 0.05) / (0.0 + 0.05) = 21.
        QVERIFY(qFuzzyCompare(AnsiContrast::contrastRatio(1.0, 0.0), 21.0));
    }

    void paletteCodes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("found");
        QTest::addColumn<double>("lightRed");
        QTest::addColumn<double>("darkRed");
        QTest::newRow("30 black") << 30 << true << 0.18 << 0.70;
        QTest::newRow("31 red") << 31 << true << 0.72 << 1.00;
        QTest::newRow("37 white") << 37 << true << 0.28 << 1.00;
        QTest::newRow("90 bright black") << 90 << true << 0.36 << 0.75;
        QTest::newRow("97 bright white") << 97 << true << 0.16 << 1.00;
        // The codes just outside 30–37 and 90–97 must find nothing; their zeros are placeholders,
        // as the test returns before comparing colours.
        QTest::newRow("29") << 29 << false << 0.0 << 0.0;
        QTest::newRow("38") << 38 << false << 0.0 << 0.0;
        QTest::newRow("89") << 89 << false << 0.0 << 0.0;
        QTest::newRow("98") << 98 << false << 0.0 << 0.0;
        QTest::newRow("40 background") << 40 << false << 0.0 << 0.0;
    }
    void paletteCodes()
    {
        QFETCH(int, code);
        QFETCH(bool, found);
        QFETCH(double, lightRed);
        QFETCH(double, darkRed);
        const std::optional<AnsiThemedColor> adaptive = AnsiPalette::adaptive().colorForSGR(code);
        QCOMPARE(adaptive.has_value(), found);
        // Also keeps the dereferences below away from an empty optional.
        if (!found)
            return;
        QCOMPARE(adaptive->light.red, lightRed);
        QCOMPARE(adaptive->dark.red, darkRed);
        // The plain palettes hold one side each.
        QCOMPARE(*AnsiPalette::dark().colorForSGR(code), AnsiThemedColor::plain(adaptive->dark));
        QCOMPARE(*AnsiPalette::light().colorForSGR(code), AnsiThemedColor::plain(adaptive->light));
    }

    // A dark grey is lifted toward white until it reaches 3:1 on the dark
    // canvas, and no further than one bisection step.
    void darkCanvasLiftsDarkColours()
    {
        const AnsiThemedColor lifted = AnsiContrast::darkCanvasTrueColor(10, 10, 10);
        QCOMPARE(lifted.light, lifted.dark);
        // The ratio (L + 0.05) / (canvas + 0.05) = 3 solved for L.
        const double target = (AnsiContrast::darkCanvasLuminance + 0.05) * 3.0 - 0.05;
        QVERIFY(luminanceOf(lifted.dark) >= target);
        const double v = 10.0 / 255.0;
        // Undoes the blend toward white, c = v + (1 - v) * t, to recover how far the grey moved.
        const double t = (lifted.dark.red - v) / (1 - v);
        const double before = t - kBlendStep;
        QVERIFY(luminanceOf(AnsiRgb::grey(v + (1 - v) * before)) < target);
        QVERIFY(AnsiContrast::contrastRatio(luminanceOf(lifted.dark), AnsiContrast::darkCanvasLuminance) >= 3.0);
        // Readable colours stay as they are.
        QCOMPARE(AnsiContrast::darkCanvasTrueColor(200, 100, 50), AnsiThemedColor::plain(AnsiRgb::rgb(200 / 255.0, 100 / 255.0, 50 / 255.0)));
        // Out-of-range components are clamped.
        QCOMPARE(AnsiContrast::darkCanvasTrueColor(-5, 300, 255), AnsiThemedColor::plain(AnsiRgb::rgb(0, 1, 1)));
    }

    // Light colours are darkened for the light canvas only; dark ones stay.
    void themeAwareDarkensForTheLightCanvas()
    {
        // Here the canvas is the lighter side: (canvas + 0.05) / (L + 0.05) = 4.5 solved for L.
        const double target = (AnsiContrast::lightCanvasLuminance + 0.05) / 4.5 - 0.05;
        const AnsiThemedColor yellow = AnsiContrast::themeAwareTrueColor(255, 255, 0);
        QCOMPARE(yellow.dark, AnsiRgb::rgb(1, 1, 0));
        QVERIFY(luminanceOf(yellow.light) <= target);
        // Full yellow has red 1, so its darkened red is the scale factor itself; green must match
        // it and blue stay 0, which keeps the hue.
        const double s = yellow.light.red;
        QVERIFY(s > 0 && s < 1);
        QCOMPARE(yellow.light.green, s);
        QCOMPARE(yellow.light.blue, 0.0);
        QVERIFY(luminanceOf(AnsiRgb::rgb(s + kBlendStep, s + kBlendStep, 0)) > target);

        // The grey that darkCanvasTrueColor lifts stays unchanged here on both sides, the dark one
        // included.
        const AnsiThemedColor dark = AnsiContrast::themeAwareTrueColor(10, 10, 10);
        QCOMPARE(dark.light, AnsiRgb::grey(10 / 255.0));
        QCOMPARE(dark.dark, AnsiRgb::grey(10 / 255.0));
    }
};

VORLIX_TEST_MAIN_CORE(AnsiColourTest)
#include "AnsiColourTest.moc"
