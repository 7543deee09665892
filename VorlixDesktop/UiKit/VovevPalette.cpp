#include "VovevPalette.h"

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>

#include <QHash>

namespace {

QColor rgb(int r, int g, int b, double alpha = 1.0)
{
    QColor c = QColor::fromRgb(r, g, b);
    c.setAlphaF(alpha);
    return c;
}

QColor white(double alpha = 1.0) { return rgb(255, 255, 255, alpha); }
QColor black(double alpha = 1.0) { return rgb(0, 0, 0, alpha); }

ThemedColor pair(const QColor &light, const QColor &dark)
{
    if (light == dark)
        return ThemedColor::plain(light);
    return ThemedColor::themed(light, dark);
}

} // namespace

namespace VovevPalette {

#define TOKEN(name, light, dark)                                                                   \
    const ThemedColor &name()                                                                      \
    {                                                                                              \
        static const ThemedColor value = pair(light, dark);                                        \
        return value;                                                                              \
    }

TOKEN(base, rgb(248, 250, 252), rgb(23, 26, 33))
const ThemedColor &flatChromeFill() { return base(); }
TOKEN(panel, rgb(255, 255, 255), rgb(27, 40, 56))
TOKEN(panelLight, rgb(251, 253, 255), rgb(35, 50, 69))
TOKEN(terminalCanvasFill, rgb(29, 32, 39), rgb(29, 32, 39))
TOKEN(bgScrim, rgb(26, 23, 20, 0.45), black(0.55))
const ThemedColor &scrim() { return bgScrim(); }
TOKEN(edgeHighlight, white(0.85), white(0.04))
TOKEN(hairline, black(0.10), white(0.08))
const ThemedColor &sidebarDetailSeparatorColor() { return hairline(); }
TOKEN(hoverFill, black(0.06), white(0.09))
TOKEN(pressedFill, black(0.10), white(0.12))
TOKEN(chipFill, black(0.06), white(0.10))
TOKEN(wallpaperChipFill, white(0.16), white(0.16))
TOKEN(controlChipFill, rgb(29, 32, 39), rgb(29, 32, 39))
TOKEN(controlChipText, white(), white())
TOKEN(controlChipBorder, white(0.14), white(0.14))
TOKEN(iconMuted, black(0.55), white(0.55))
// The platform's named green and orange, each with its own light and dark look.
TOKEN(systemGreen, rgb(52, 199, 89), rgb(48, 209, 88))
TOKEN(systemOrange, rgb(255, 149, 0), rgb(255, 159, 10))
// The orange of words and small symbols: in the light look as dark as the
// muted text, so it reads wherever that does (the named orange is 2.2:1 on white).
TOKEN(systemOrangeText, rgb(128, 54, 0), systemOrange().dark)
// The light look's running green and reconnecting amber are status words
// too: as dark as the muted text, so they read wherever it does.
TOKEN(running, rgb(29, 87, 54), systemGreen().dark)
TOKEN(reconnecting, rgb(109, 68, 11), systemOrange().dark)
TOKEN(statusOk, rgb(24, 81, 45), rgb(161, 242, 187))
// Status words: in the light look no lighter than the muted text, so they
// read on the page's wash over any photo, a black one too.
TOKEN(statusWarn, rgb(107, 66, 0), rgb(255, 225, 155))
TOKEN(statusErr, rgb(137, 40, 48), rgb(255, 192, 184))
TOKEN(statusInfo, rgb(32, 78, 122), rgb(192, 222, 255))
// The dark look's words are opaque white: on a selected row's tint under a
// chip's fill, 92 % white stayed just under 4.5:1 as drawn.
TOKEN(textPrimary, rgb(27, 36, 48), white())
TOKEN(textMuted, rgb(68, 78, 92), white(0.74))
TOKEN(agentCodex, rgb(46, 139, 122), rgb(83, 184, 164))
TOKEN(agentGemini, rgb(122, 82, 196), rgb(180, 143, 240))
TOKEN(agentCursor, rgb(184, 106, 30), rgb(224, 165, 76))
TOKEN(agentShell, rgb(90, 102, 117), rgb(176, 187, 202))
TOKEN(agentAgy, rgb(194, 62, 92), rgb(232, 125, 151))
TOKEN(agentCodebuddy, rgb(46, 139, 62), rgb(108, 194, 122))
TOKEN(agentOpencode, rgb(62, 107, 184), rgb(127, 168, 232))
TOKEN(textPrimaryOnWallpaper, rgb(17, 23, 32), white())
TOKEN(textSecondaryOnWallpaper, rgb(17, 23, 32, 0.86), white(0.82))
TOKEN(textMutedOnWallpaper, rgb(17, 23, 32, 0.74), white(0.74))
TOKEN(hairlineOnWallpaper, black(0.14), white(0.14))
TOKEN(sidebarChromeTextOnWallpaper, white(), white())
TOKEN(sidebarChromeMutedTextOnWallpaper, white(0.82), white(0.82))
TOKEN(sidebarChromeControlBorderOnWallpaper, white(0.14), white(0.14))
TOKEN(textPrimaryOnDarkWallpaperIsland, white(), white())
TOKEN(textMutedOnDarkWallpaperIsland, white(0.66), white(0.66))
// The edge of a control drawn without words and of a chart's mark: an off
// switch's track, a slider's groove, a handle's rim, a day without
// activity. It stands out at 3:1 from every surface of its look, the light
// page's wash over the darkest photo included.
TOKEN(controlEdge, rgb(96, 104, 116), rgb(135, 145, 158))
TOKEN(textMutedTitleOnWallpaperDark, white(1.0), white(1.0))

#undef TOKEN

ThemedColor token(const QString &name)
{
    static const QHash<QString, const ThemedColor &(*)()> table = [] {
        QHash<QString, const ThemedColor &(*)()> t;
#define VOVEV_REGISTER_TOKEN(name) t.insert(QStringLiteral(#name), &name);
        VOVEV_COLOR_TOKENS(VOVEV_REGISTER_TOKEN)
#undef VOVEV_REGISTER_TOKEN
        return t;
    }();
    const auto fn = table.value(name);
    return fn ? fn() : ThemedColor::plain(QColor(Qt::transparent));
}

double terminalCanvasScrimOpacity(const UserDefaults &defaults)
{
    const QVariant stored = defaults.value(QStringLiteral("mossyLantern.macTerminalBgTransparency"));
    double t = 0.7;
    if (stored.isValid() && !stored.isNull()) {
        bool ok = false;
        t = stored.toDouble(&ok);
        if (!ok || !(t >= 0.2))
            t = 0.2;
        else if (t > 1.08)
            t = 1.08;
    }
    return 0.85 - 0.45 * (t - 0.2) / 0.88;
}

double terminalCanvasScrimOpacity() { return terminalCanvasScrimOpacity(DesktopIsolation::defaults()); }

} // namespace VovevPalette
