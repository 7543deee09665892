/*
 * Checks the palette's named colours, the fill rules of glass buttons, the contrast of accents and
 * status tones, and the once-only compose log. The contrast tests share one pattern: they force a
 * scheme on the theme attached to a temporary item, build the backgrounds the colour can sit on,
 * blending where one layer is translucent, and demand a minimum ratio on each. The accent tests
 * also step through all accent themes by way of the process-wide bridge, and put the earlier theme
 * back at the end. The log test swaps in its own message handler and reads what was written.
 */
#include "support/Contrast.h"
#include "support/TestMain.h"

#include <UiKit/GlassButtonStyle.h>
#include <UiKit/ThemeAccentBridge.h>
#include <UiKit/Tone.h>
#include <UiKit/VovevTheme.h>
#include <UiKit/VovevPalette.h>
#include <UiKit/WallpaperComposeLog.h>
#include <UiKit/WallpaperSurfaceTokens.h>

#include <QMutex>
#include <QQuickItem>
#include <QStringList>
#include <QThread>

#include <vector>

class ThemeTokensTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void themedTokens_data();
    void themedTokens();
    void aliasesStayEqual();
    void buttonFill_data();
    void buttonFill();
    void buttonBorderAndForeground();
    void accentReadsOnTheDarkGlass();
    void accentReadsOnTheLightPage();
    void statusWordsReadOnTheLightPage_data();
    void statusWordsReadOnTheLightPage();
    void controlEdgeStandsOutOnEverySurface();
    void composeLogWritesEachCombinationOnce();
};

// Alpha goes through setAlphaF because QColor keeps 16 bits per channel and compares them exactly.
// 0.45 is stored as 29491; going through the 8-bit value 115 would give 29555 and the comparison
// with the token would fail.
static QColor rgba(int r, int g, int b, double a = 1.0)
{
    QColor c = QColor::fromRgb(r, g, b);
    c.setAlphaF(a);
    return c;
}

void ThemeTokensTest::themedTokens_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<QColor>("light");
    QTest::addColumn<QColor>("dark");
    QTest::newRow("base") << "base" << rgba(248, 250, 252) << rgba(23, 26, 33);
    QTest::newRow("panel") << "panel" << rgba(255, 255, 255) << rgba(27, 40, 56);
    QTest::newRow("scrim") << "scrim" << rgba(26, 23, 20, 0.45) << rgba(0, 0, 0, 0.55);
    QTest::newRow("hairline") << "hairline" << rgba(0, 0, 0, 0.10) << rgba(255, 255, 255, 0.08);
    QTest::newRow("hoverFill") << "hoverFill" << rgba(0, 0, 0, 0.06) << rgba(255, 255, 255, 0.09);
    QTest::newRow("pressedFill") << "pressedFill" << rgba(0, 0, 0, 0.10) << rgba(255, 255, 255, 0.12);
    QTest::newRow("statusErr") << "statusErr" << rgba(137, 40, 48) << rgba(255, 192, 184);
    QTest::newRow("textPrimary") << "textPrimary" << rgba(27, 36, 48) << rgba(255, 255, 255);
    // The terminal canvas has one colour for both schemes, so the two columns are equal on
    // purpose.
    QTest::newRow("terminalCanvasFill plain") << "terminalCanvasFill" << rgba(29, 32, 39) << rgba(29, 32, 39);
    // An unknown name gives a fully transparent colour in both schemes rather than an error, so a
    // misspelt token draws nothing.
    QTest::newRow("unknown is transparent") << "nope" << QColor(Qt::transparent) << QColor(Qt::transparent);
}

void ThemeTokensTest::themedTokens()
{
    QFETCH(QString, token);
    QFETCH(QColor, light);
    QFETCH(QColor, dark);
    const ThemedColor themed = VovevPalette::token(token);
    QCOMPARE(themed.resolve(false), light);
    QCOMPARE(themed.resolve(true), dark);
}

void ThemeTokensTest::aliasesStayEqual()
{
    QCOMPARE(VovevPalette::flatChromeFill(), VovevPalette::base());
    QCOMPARE(VovevPalette::sidebarDetailSeparatorColor(), VovevPalette::hairline());
    QCOMPARE(VovevPalette::scrim(), VovevPalette::bgScrim());
    // Compares addresses, not colours: repeated calls must return a reference to one object and
    // not build a new one.
    QCOMPARE(&VovevPalette::base(), &VovevPalette::base());
}

void ThemeTokensTest::buttonFill_data()
{
    using S = GlassButtonStyle;
    // Kinds and fills travel as int, which QtTest can store and print without registering the
    // enums; buttonFill() casts the kind back.
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("pressed");
    QTest::addColumn<bool>("hovering");
    QTest::addColumn<int>("fill");
    // Every combination, named by the table row it falls under.
    for (bool enabled : {false, true}) {
        for (bool pressed : {false, true}) {
            for (bool hovering : {false, true}) {
                const QByteArray state = QByteArray(enabled ? "enabled" : "disabled") + (pressed ? " pressed" : "")
                    + (hovering ? " hovered" : "");
                // A prominent button looks only at enabled. Pressed and hovered are still varied,
                // to prove that they change nothing.
                QTest::newRow(("prominent " + state).constData())
                    << int(S::Prominent) << enabled << pressed << hovering
                    << int(enabled ? S::AccentFill : S::HoverFill);
                // For a quiet button the order of the tests matters. Pressed comes first and wins
                // even when the button is disabled, while hovering counts only when it is enabled:
                // disabled and hovered keeps HoverFill, enabled and hovered gets PressedFill.
                int quiet = S::HoverFill;
                if (pressed)
                    quiet = S::AccentTintFill;
                else if (enabled && hovering)
                    quiet = S::PressedFill;
                QTest::newRow(("quiet " + state).constData())
                    << int(S::Quiet) << enabled << pressed << hovering << quiet;
            }
        }
    }
}

void ThemeTokensTest::buttonFill()
{
    QFETCH(int, kind);
    QFETCH(bool, enabled);
    QFETCH(bool, pressed);
    QFETCH(bool, hovering);
    QFETCH(int, fill);
    QCOMPARE(int(GlassButtonStyle::fillFor(GlassButtonStyle::Kind(kind), enabled, pressed, hovering)), fill);
}

void ThemeTokensTest::buttonBorderAndForeground()
{
    using S = GlassButtonStyle;
    QCOMPARE(S::borderFor(S::Quiet, true), S::AccentBorder);
    QCOMPARE(S::borderFor(S::Quiet, false), S::HairlineBorder);
    // A prominent button has no border whatever the flag; only the quiet kind switches between
    // accent and hairline.
    QCOMPARE(S::borderFor(S::Prominent, true), S::NoBorder);
    QCOMPARE(S::borderFor(S::Prominent, false), S::NoBorder);
    // With the flag false both kinds share the muted foreground. They part only when it is true,
    // where the prominent text must suit the accent fill under it.
    QCOMPARE(S::foregroundFor(S::Prominent, false), S::MutedForeground);
    QCOMPARE(S::foregroundFor(S::Quiet, false), S::MutedForeground);
    QCOMPARE(S::foregroundFor(S::Quiet, true), S::PrimaryForeground);
    QCOMPARE(S::foregroundFor(S::Prominent, true), S::BaseForeground);
}

// The accent as the dark scheme draws it: its text ("Waiting on you",
// "APPROVAL NEEDED", a waiting count) reads at 4.5:1 on every dark glass and
// on its own 14 % badge fill there, and so a switch's "on" track stands out
// at more than 3:1; in every accent theme.
void ThemeTokensTest::accentReadsOnTheDarkGlass()
{
    // The attached theme object belongs to this item, so the item has to stay alive for as long as
    // the theme is used.
    QQuickItem item;
    auto *theme = VovevTheme::qmlAttachedProperties(&item);
    QVERIFY(theme);
    // Forcing the scheme makes the result independent of the desktop the test runs on.
    theme->setScheme(VovevThemeAttached::Dark);
    QVERIFY(theme->isDark());
    // The loop changes the accent for the whole process, so the current one is kept to be put back
    // for the tests that follow.
    const ColorTheme before = ThemeAccentBridge::theme();
    for (const ColorTheme each : allColorThemes()) {
        ThemeAccentBridge::setTheme(each);
        // Read again after each setTheme(), because the attached theme takes its accent from the
        // bridge.
        const QColor accent = theme->accent();
        for (const char *surface : {"base", "panel", "panelLight", "controlChipFill"}) {
            const QColor glass = VovevPalette::token(QLatin1String(surface)).resolve(true);
            // Each surface is tried bare and with the accent laid over it at 14 %. The second is
            // the harder case, since the tint pulls the background towards the colour of the text.
            for (const QColor &under : {glass, Contrast::over(accent, glass, 0.14)}) {
                const double ratio = Contrast::ratio(accent, under);
                QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 accent %2 on %3 (%4): %5:1")
                                                      .arg(colorThemeRawValue(each), accent.name(), QLatin1String(surface), under.name())
                                                      .arg(ratio)));
            }
        }
    }
    ThemeAccentBridge::setTheme(before);
}

// The accent as the light scheme draws it reads at 4.5:1 on the light
// surfaces, the page's wash over the darkest photo among them, and on its
// own badge fill there; in every accent theme.
void ThemeTokensTest::accentReadsOnTheLightPage()
{
    QQuickItem item;
    auto *theme = VovevTheme::qmlAttachedProperties(&item);
    theme->setScheme(VovevThemeAttached::Light);
    QVERIFY(!theme->isDark());
    const QColor base = VovevPalette::base().light;
    // Black is the worst photo for dark text on a light page: it lowers the luminance of the
    // background and so the contrast. A brighter photo under the same wash can only raise the
    // ratio.
    const QColor page = Contrast::over(base, Qt::black, WallpaperSurfaceTokens::lightPageWash());
    const ColorTheme before = ThemeAccentBridge::theme();
    for (const ColorTheme each : allColorThemes()) {
        ThemeAccentBridge::setTheme(each);
        const QColor accent = theme->accent();
        // The badge fill is blended over the washed page and not over the plain base, so it is
        // tested on the darkest of the light backgrounds.
        for (const QColor &under : {base, VovevPalette::panel().light, page, Contrast::over(accent, page, 0.14)}) {
            const double ratio = Contrast::ratio(accent, under);
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 accent %2 on %3: %4:1")
                                                  .arg(colorThemeRawValue(each), accent.name(), under.name()).arg(ratio)));
        }
    }
    ThemeAccentBridge::setTheme(before);
}

// The tones a board card's status line and a setup row's "already installed"
// are written in read at 4.5:1 on the light surfaces, the page's wash over
// the darkest photo among them.
void ThemeTokensTest::statusWordsReadOnTheLightPage_data()
{
    QTest::addColumn<int>("tone");
    // The tones are passed as int because that is what the attached theme's tone() is called with.
    QTest::newRow("muted") << int(Tone::Muted);
    QTest::newRow("running") << int(Tone::Running);
    QTest::newRow("reconnecting") << int(Tone::Reconnecting);
    QTest::newRow("ok") << int(Tone::Ok);
}

void ThemeTokensTest::statusWordsReadOnTheLightPage()
{
    QFETCH(int, tone);
    QQuickItem item;
    auto *theme = VovevTheme::qmlAttachedProperties(&item);
    theme->setScheme(VovevThemeAttached::Light);
    const QColor base = VovevPalette::base().light;
    // The colour is resolved through the attached theme, so the scheme has to be set before this
    // line.
    const QColor text = theme->tone(tone);
    for (const QColor &under : {base, VovevPalette::panel().light,
                                Contrast::over(base, Qt::black, WallpaperSurfaceTokens::lightPageWash())}) {
        const double ratio = Contrast::ratio(text, under);
        // The wash is found by bisection: muted text reads at 4.5 to within its step.
        QVERIFY2(ratio >= 4.5 - 1e-3, qPrintable(QStringLiteral("%1 on %2: %3:1").arg(text.name(), under.name()).arg(ratio)));
    }
}

// The edge of a control drawn without words (an off switch, a slider's
// groove) and a chart's empty day stand out at 3:1 from every surface of
// their look: the light page's wash over the darkest photo too.
void ThemeTokensTest::controlEdgeStandsOutOnEverySurface()
{
    // The bar is 3:1 here and not the 4.5:1 of text, because these edges carry no words; 3:1 is
    // the usual accessibility minimum for graphics and controls.
    const QColor light = VovevPalette::controlEdge().light;
    const QColor page = Contrast::over(VovevPalette::base().light, Qt::black, WallpaperSurfaceTokens::lightPageWash());
    for (const QColor &under : {VovevPalette::base().light, VovevPalette::panel().light, VovevPalette::panelLight().light, page})
        QVERIFY2(Contrast::ratio(light, under) >= 3.0,
                 qPrintable(QStringLiteral("%1 on %2: %3:1").arg(light.name(), under.name()).arg(Contrast::ratio(light, under))));
    const QColor dark = VovevPalette::controlEdge().dark;
    // The dark look is checked on its own three surfaces; the wash over a photo belongs to the
    // light page and has no counterpart in this list.
    for (const QColor &under : {VovevPalette::base().dark, VovevPalette::panel().dark, VovevPalette::panelLight().dark})
        QVERIFY2(Contrast::ratio(dark, under) >= 3.0,
                 qPrintable(QStringLiteral("%1 on %2: %3:1").arg(dark.name(), under.name()).arg(Contrast::ratio(dark, under))));
}

namespace {
// Guards g_lines, because Qt calls the message handler on whichever thread logs and the test logs
// from several at once.
QMutex g_logLock;
QStringList g_lines;
QtMessageHandler g_previous = nullptr;
// Keeps the lines of the compose log category and passes everything else to the earlier handler,
// so that failures and warnings from QtTest still show. Lines it keeps are not passed on.
void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The category is a C string that may be null. Wrapping it in QByteArray compares the text and
    // not the pointer.
    if (context.category && QByteArray(context.category) == "com.quindarvel.vorlix.wallpaper-compose") {
        QMutexLocker locker(&g_logLock);
        g_lines << message;
        return;
    }
    if (g_previous)
        g_previous(type, context, message);
}
} // namespace

void ThemeTokensTest::composeLogWritesEachCombinationOnce()
{
    g_previous = qInstallMessageHandler(capture);
    // note() returns true when it logs and false when the combination is known. This first call
    // relies on nothing earlier in the process having logged the same surface with the same flags.
    QVERIFY(WallpaperComposeLog::note(QStringLiteral("setup-page-scaffold"), true, true));
    QVERIFY(!WallpaperComposeLog::note(QStringLiteral("setup-page-scaffold"), true, true));
    QVERIFY(WallpaperComposeLog::note(QStringLiteral("setup-page-scaffold"), false, true));
    // Back to the first combination after a different one: the log has to remember all it has
    // seen, not just the latest.
    QVERIFY(!WallpaperComposeLog::note(QStringLiteral("setup-page-scaffold"), true, true));

    // Many threads racing over a few combinations still log each one once.
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back(QThread::create([] {
            // The tint flag is derived from the same i % 5 as the name, so each name has one fixed
            // flag and there are five combinations, not ten. Eight threads making 200 calls each
            // give 1600 calls for five lines.
            for (int i = 0; i < 200; ++i)
                WallpaperComposeLog::note(QStringLiteral("race-%1").arg(i % 5), (i % 5) % 2 == 0, true);
        }));
        threads.back()->start();
    }
    // All threads must have finished before the handler is restored, or late lines would go to the
    // earlier handler and be missing from the count.
    for (auto &thread : threads)
        QVERIFY(thread->wait(30000));
    qInstallMessageHandler(g_previous);

    QMutexLocker locker(&g_logLock);
    // The first two positions are certain because those lines were logged before any thread
    // started. The order of the five race lines is not, so only their number and uniqueness are
    // checked.
    QCOMPARE(g_lines.first(), QStringLiteral("surface=setup-page-scaffold TINT=1 PHOTO=1"));
    QCOMPARE(g_lines.at(1), QStringLiteral("surface=setup-page-scaffold TINT=0 PHOTO=1"));
    // Two lines from the calls at the top, where two of the four were repeats, plus one for each
    // race combination.
    QCOMPARE(g_lines.size(), 2 + 5);
    // A set drops duplicates, so equal sizes mean that no line was written twice; the total alone
    // could hide one repeated and one lost.
    QCOMPARE(QSet<QString>(g_lines.begin(), g_lines.end()).size(), g_lines.size());
}

VORLIX_TEST_MAIN_GUI(ThemeTokensTest)
#include "ThemeTokensTest.moc"
