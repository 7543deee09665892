/*
 * Checks the numeric rules that decide how strongly a surface is tinted over a wallpaper, against
 * expected values worked out by hand. Rows from each "_data" slot reach the slot of the same name
 * through QFETCH, one run per row. The pieces build on each other: a transparency becomes a dim
 * amount, the dim amount moves a tint between its floor and its base, and the scrim of a role adds
 * the luminance of the backdrop. The last test joins tint, luminance and contrast to prove that
 * text stays readable on the light page. Only the terminal canvas test needs a settings store, and
 * it makes its own.
 */
#include "support/TestMain.h"

#include <UiKit/VovevPalette.h>
#include <UiKit/WallpaperSurfaceTokens.h>

#include <DesktopIsolationCore/UserDefaults.h>

#include <QTemporaryDir>

#include <cmath>
#include <limits>

namespace WST = WallpaperSurfaceTokens;

class SurfaceTokensTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void crossovers_data();
    void crossovers();
    void luminanceOutOfRangeIsClamped();
    void scaledTint_data();
    void scaledTint();
    void scrim_data();
    void scrim();
    void defaultTransparencyKeepsEveryRoleAtItsBase();
    void dimAmount_data();
    void dimAmount();
    void terminalCanvasScrimOpacity_data();
    void terminalCanvasScrimOpacity();
    void rolesRoundTrip();
    void lightPageReadsOverAnyPhoto_data();
    void lightPageReadsOverAnyPhoto();
};

// About 9.1e-13: the crossovers bottom out at this small positive number, not at zero, and a power
// of two can be compared without rounding noise.
static const double tiny = std::ldexp(1.0, -40);
static const double notANumber = std::numeric_limits<double>::quiet_NaN();

void SurfaceTokensTest::crossovers_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<double>("luminance");
    QTest::addColumn<double>("expected");
    QTest::addColumn<double>("tolerance");
    // A tolerance of 0.0 selects the strict comparison in crossovers(). An absolute tolerance such
    // as 0.001 would also accept a plain zero here and miss the point of the row.
    QTest::newRow("island 0 is 2^-40") << "island" << 0.0 << tiny << 0.0;
    QTest::newRow("island 1") << "island" << 1.0 << 0.756 << 0.001;
    QTest::newRow("island 0.5") << "island" << 0.5 << 0.519 << 0.001;
    QTest::newRow("card 1") << "card" << 1.0 << 0.539 << 0.001;
    QTest::newRow("terminal 1") << "terminal" << 1.0 << 0.5648 << 0.0005;
    // The terminal crossover is still at its minimum at a luminance of 0.25, while the island one
    // has already reached 0.519 at 0.5.
    QTest::newRow("terminal 0.25 is 2^-40") << "terminal" << 0.25 << tiny << 0.0;
}

// Lets one data table drive three functions. Any name other than "island" or "card" ends up at the
// terminal crossover, so a misspelt row would test that one without a warning.
static double crossover(const QString &function, double luminance)
{
    if (function == QLatin1String("island"))
        return WST::islandScrimCrossover(luminance);
    if (function == QLatin1String("card"))
        return WST::cardGlassScrimCrossover(luminance);
    return WST::terminalScrimCrossover(luminance);
}

void SurfaceTokensTest::crossovers()
{
    QFETCH(QString, function);
    QFETCH(double, luminance);
    QFETCH(double, expected);
    QFETCH(double, tolerance);
    const double value = crossover(function, luminance);
    // QCOMPARE on doubles is a relative comparison, so it still tells 2^-40 from its neighbours;
    // the other branch measures the absolute distance.
    if (tolerance == 0.0)
        QCOMPARE(value, expected);
    else
        QVERIFY2(std::abs(value - expected) <= tolerance, qPrintable(QString::number(value, 'g', 10)));
}

void SurfaceTokensTest::luminanceOutOfRangeIsClamped()
{
    for (const QString &f : {QStringLiteral("island"), QStringLiteral("card"), QStringLiteral("terminal")}) {
        QCOMPARE(crossover(f, -0.5), crossover(f, 0.0));
        // NaN fails every ordered comparison, so a clamp made of plain "less than" tests could let
        // it through. It has to land on the dark end, luminance 0, and not on 1.
        QCOMPARE(crossover(f, notANumber), crossover(f, 0.0));
        QCOMPARE(crossover(f, 3.0), crossover(f, 1.0));
    }
    QCOMPARE(WST::clamp01(notANumber), 0.0);
    QCOMPARE(WST::cardGlassRelLum(255, 255, 255), 1.0);
    // At full fill the card glass is exactly the dark fill.
    const auto surface = WST::cardGlassSurface(0.8, 1.0);
    // The backdrop luminance of 0.8 must leave no trace here. The three numbers are the channels
    // that rolesRoundTrip() expects of cardGlassDarkFill().
    QCOMPARE(surface[0], 10.0);
    QCOMPARE(surface[1], 14.0);
    QCOMPARE(surface[2], 20.0);
}

void SurfaceTokensTest::scaledTint_data()
{
    QTest::addColumn<double>("base");
    QTest::addColumn<double>("floor");
    QTest::addColumn<double>("transparency");
    QTest::addColumn<double>("expected");
    QTest::newRow("default transparency keeps the base") << 0.55 << 0.2 << 0.7 << 0.55;
    // 0.35 is base minus floor. The fraction is the dim amount at 1.0 less its lower bound,
    // divided by the same distance at the default 0.7 (0.875 - 0.4 = 0.475). The result is about
    // 0.274.
    QTest::newRow("1.0 scales toward the floor") << 0.55 << 0.2 << 1.0 << 0.2 + 0.35 * ((0.5 - 0.4) / 0.475);
    // Below the default transparency the ratio is taken without subtracting the lower bound: 1.6 /
    // 0.875 is about 1.829, which gives 0.84.
    QTest::newRow("0.0 strengthens") << 0.55 << 0.2 << 0.0 << 0.2 + 0.35 * (1.6 / 0.875);
    QTest::newRow("1.08 gives the floor") << 0.55 << 0.2 << 1.08 << 0.2;
    QTest::newRow("above 1.08 gives the floor") << 0.55 << 0.2 << 3.0 << 0.2;
    QTest::newRow("not a number counts as fully transparent") << 0.55 << 0.2 << notANumber << 0.2;
    // Unclamped, this would be 0.2 + 0.7 * (1.6 / 0.875) = 1.48.
    QTest::newRow("never above 1") << 0.9 << 0.2 << 0.0 << 1.0;
    // The floor wins even at the default transparency, which otherwise returns the base.
    QTest::newRow("floor above base returns the floor") << 0.3 << 0.5 << 0.7 << 0.5;
}

void SurfaceTokensTest::scaledTint()
{
    QFETCH(double, base);
    QFETCH(double, floor);
    QFETCH(double, transparency);
    QFETCH(double, expected);
    QVERIFY2(std::abs(WST::scaledTint(base, floor, transparency) - expected) < 1e-9,
             qPrintable(QString::number(WST::scaledTint(base, floor, transparency), 'g', 12)));
}

void SurfaceTokensTest::scrim_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<double>("luminance");  // NaN: none
    QTest::addColumn<double>("transparency");
    QTest::addColumn<double>("expected");
    QTest::addColumn<double>("tolerance");
    // With no luminance known, the lane keeps 0.10 even at transparency 1.0, the same value it has
    // at the default in the last row.
    QTest::newRow("lane without luminance") << "lane" << notANumber << 1.0 << 0.10 << 1e-12;
    QTest::newRow("card at full luminance, 0.0") << "card" << 1.0 << 0.0 << 0.55 << 1e-9;
    QTest::newRow("card at full luminance, 1.0") << "card" << 1.0 << 1.0 << 0.55 << 1e-9;
    QTest::newRow("card at full luminance, 2.0") << "card" << 1.0 << 2.0 << 0.55 << 1e-9;
    // Over black the floor is close to zero, so the thinning seen in scaledTint leaves 0.55 * (0.1
    // / 0.475), about 0.1158. A brighter backdrop holds more of the scrim: 0.363 over mid grey,
    // the whole 0.55 over white.
    QTest::newRow("card over black, 1.0") << "card" << 0.0 << 1.0 << 0.1158 << 0.0005;
    QTest::newRow("card over mid grey, 1.0") << "card" << 0.5 << 1.0 << 0.363 << 0.0005;
    QTest::newRow("lane with luminance, default transparency") << "lane" << 0.3 << 0.7 << 0.10 << 1e-9;
}

void SurfaceTokensTest::scrim()
{
    QFETCH(QString, role);
    QFETCH(double, luminance);
    QFETCH(double, transparency);
    QFETCH(double, expected);
    QFETCH(double, tolerance);
    const auto parsed = WST::surfaceRoleFromRaw(role);
    QVERIFY(parsed);
    // A double column cannot hold "no value", so NaN stands for it in the table and turns into
    // nullopt here. A real NaN luminance therefore never reaches scrim() from these rows.
    const std::optional<double> l = std::isnan(luminance) ? std::nullopt : std::optional<double>(luminance);
    const double value = WST::scrim(*parsed, l, transparency);
    QVERIFY2(std::abs(value - expected) <= tolerance, qPrintable(QString::number(value, 'g', 10)));
}

void SurfaceTokensTest::defaultTransparencyKeepsEveryRoleAtItsBase()
{
    for (const char *raw : {"card", "lane", "chartTrack", "chipOverlay", "controlField",
                            "controlFieldOnBareBackdrop", "bareBackdropInteraction"}) {
        const auto role = WST::surfaceRoleFromRaw(QString::fromLatin1(raw));
        QVERIFY(role);
        // At 0.7 the fraction between floor and base is (0.875 - 0.4) / 0.475 = 1, so the
        // luminance, which moves the floor, must have no effect.
        for (double l : {0.0, 0.2, 0.5, 0.9, 1.0}) {
            const double value = WST::scrim(*role, l, 0.7);
            const double base = WST::baseScrimOpacity(*role);
            QVERIFY2(std::abs(value - base) < 1e-9, raw);
        }
    }
}

void SurfaceTokensTest::dimAmount_data()
{
    QTest::addColumn<double>("transparency");
    QTest::addColumn<double>("expected");
    // The rows between the bounds lie on one line, 1.75 - 1.25 * transparency: 0.875 at 0.7 and
    // 0.5 at 1.0. At 0 it would give 1.75 and is cut to 1.6; at 1.08 it just meets the lower bound
    // of 0.4.
    QTest::newRow("default") << 0.7 << 0.875;
    QTest::newRow("0.6 is exactly 1") << 0.6 << 1.0;
    QTest::newRow("1.0") << 1.0 << 0.5;
    QTest::newRow("0 is the upper bound") << 0.0 << 1.6;
    QTest::newRow("-1 is the upper bound") << -1.0 << 1.6;
    QTest::newRow("1.08 is the lower bound") << 1.08 << 0.4;
    QTest::newRow("2 is the lower bound") << 2.0 << 0.4;
}

void SurfaceTokensTest::dimAmount()
{
    QFETCH(double, transparency);
    QFETCH(double, expected);
    QVERIFY(std::abs(WST::dimAmount(transparency) - expected) < 1e-12);
}

void SurfaceTokensTest::terminalCanvasScrimOpacity_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<double>("expected");
    QTest::newRow("absent") << QVariant() << 0.594;
    QTest::newRow("0.0") << QVariant(0.0) << 0.85;
    QTest::newRow("1.0") << QVariant(1.0) << 0.441;
    QTest::newRow("2.0") << QVariant(2.0) << 0.40;
    // Text that is no number gives the same opacity as a stored 0.0, not the 0.594 of an absent
    // key.
    QTest::newRow("not a number") << QVariant(QStringLiteral("bright")) << 0.85;
}

void SurfaceTokensTest::terminalCanvasScrimOpacity()
{
    QFETCH(QVariant, stored);
    QFETCH(double, expected);
    // Declared before the store, so it is destroyed after it and the folder outlives the settings
    // object that uses it.
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("suite.ini")));
    // The "absent" row carries an invalid QVariant. Skipping the write leaves the key out of the
    // store, which is a different case from storing an empty value.
    if (stored.isValid())
        QVERIFY(defaults.setValue(QStringLiteral("mossyLantern.macTerminalBgTransparency"), stored));
    const double value = VovevPalette::terminalCanvasScrimOpacity(defaults);
    QVERIFY2(std::abs(value - expected) < 0.0005, qPrintable(QString::number(value, 'g', 10)));
}

void SurfaceTokensTest::rolesRoundTrip()
{
    QCOMPARE(WST::rawValue(WST::SurfaceRole::ControlFieldOnBareBackdrop), QStringLiteral("controlFieldOnBareBackdrop"));
    QCOMPARE(WST::surfaceRoleFromRaw(QStringLiteral("chipOverlay")), WST::SurfaceRole::ChipOverlay);
    // Role names are matched with their case, so a capitalised one yields no role instead of a
    // near match.
    QVERIFY(!WST::surfaceRoleFromRaw(QStringLiteral("Card")));
    QCOMPARE(WST::baseScrimOpacity(WST::SurfaceRole::ChipOverlay), 0.65);
    QCOMPARE(WST::cardGlassDarkFill(), QColor::fromRgb(10, 14, 20));
}


// In the light scheme muted text and the status tones used as text (warn,
// err, info, the orange of words) read on the page at 4.5:1 whatever the photo under the
// page's wash, whatever the stored transparency.
void SurfaceTokensTest::lightPageReadsOverAnyPhoto_data()
{
    QTest::addColumn<QColor>("ink");
    QTest::addColumn<int>("photo");
    QTest::addColumn<double>("transparency");
    const std::pair<const char *, QColor> inks[] = {
        {"textMuted", VovevPalette::textMuted().light},   {"statusWarn", VovevPalette::statusWarn().light},
        {"statusErr", VovevPalette::statusErr().light},   {"statusInfo", VovevPalette::statusInfo().light},
        {"systemOrangeText", VovevPalette::systemOrangeText().light},
    };
    // Five inks, three photo greys and three transparencies make 45 rows. The ink and both numbers
    // go into the row name, so a failure tells which combination broke.
    for (const auto &[name, ink] : inks)
        for (const int photo : {0, 90, 255})
            for (const double transparency : {0.0, 0.7, 1.0})
                QTest::addRow("%s, photo %d, transparency %.1f", name, photo, transparency) << ink << photo << transparency;
}

void SurfaceTokensTest::lightPageReadsOverAnyPhoto()
{
    QFETCH(QColor, ink);
    QFETCH(int, photo);
    QFETCH(double, transparency);
    const double wash = WST::scaledTint(WST::lightRoleBase(WST::LightSurfaceRole::Page),
                                        WST::lightRoleFloor(WST::LightSurfaceRole::Page), transparency);
    const QColor base = VovevPalette::base().light;
    // Ordinary alpha blending with the wash on top of a grey photo. With a wash of 0.8, for
    // example, a base channel of 248 over a black photo would give 198.4.
    const auto over = [&](int channel) { return wash * channel + (1 - wash) * photo; };
    const double page = WST::cardGlassRelLum(over(base.red()), over(base.green()), over(base.blue()));
    const double text = WST::cardGlassRelLum(ink.red(), ink.green(), ink.blue());
    QVERIFY2(WST::contrastRatio(text, page) >= 4.5, qPrintable(QString::number(WST::contrastRatio(text, page))));
}

VORLIX_TEST_MAIN_CORE(SurfaceTokensTest)
#include "SurfaceTokensTest.moc"
