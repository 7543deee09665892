/*
 * Gives QML items the theme values that hold at their place in the tree. What is set on an item is
 * kept apart from what resolve() works out for it, so clearing a setting lets the inherited value
 * return. The colour getters look up a light and dark pair in VovevPalette and pick by the
 * resolved m_dark, with no colours stored here. Since they depend on nothing else, one signal
 * covers them all, while foreground and accent have signals of their own because other things can
 * change them.
 */
#pragma once

#include "InheritedAttached.h"
#include "Tone.h"
#include "VovevPalette.h"

#include <QColor>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// `VovevTheme.*` on any item: the colour scheme in effect there (set on an
// item, it holds for everything below it; otherwise the app's scheme from
// ThemeManager), every colour token resolved for that scheme, the inherited
// foreground colour, the accent and the motion tokens.
class VovevThemeAttached : public InheritedAttached {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(Scheme scheme READ scheme WRITE setScheme NOTIFY schemeChanged)
    Q_PROPERTY(bool dark READ isDark NOTIFY paletteChanged)
    Q_PROPERTY(QColor foreground READ foreground WRITE setForeground RESET resetForeground NOTIFY foregroundChanged)
    Q_PROPERTY(QString foregroundToken READ foregroundToken WRITE setForegroundToken RESET resetForegroundToken NOTIFY foregroundChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY accentChanged)
    Q_PROPERTY(int motionDuration READ motionDuration CONSTANT)
    Q_PROPERTY(int pulseDuration READ pulseDuration CONSTANT)
    Q_PROPERTY(QVariantList dropRegionDash READ dropRegionDash CONSTANT)
    Q_PROPERTY(QColor base READ base NOTIFY paletteChanged)
    Q_PROPERTY(QColor flatChromeFill READ flatChromeFill NOTIFY paletteChanged)
    Q_PROPERTY(QColor panel READ panel NOTIFY paletteChanged)
    Q_PROPERTY(QColor panelLight READ panelLight NOTIFY paletteChanged)
    Q_PROPERTY(QColor terminalCanvasFill READ terminalCanvasFill NOTIFY paletteChanged)
    Q_PROPERTY(QColor scrim READ scrim NOTIFY paletteChanged)
    Q_PROPERTY(QColor edgeHighlight READ edgeHighlight NOTIFY paletteChanged)
    Q_PROPERTY(QColor hairline READ hairline NOTIFY paletteChanged)
    Q_PROPERTY(QColor sidebarDetailSeparatorColor READ sidebarDetailSeparatorColor NOTIFY paletteChanged)
    Q_PROPERTY(QColor hoverFill READ hoverFill NOTIFY paletteChanged)
    Q_PROPERTY(QColor pressedFill READ pressedFill NOTIFY paletteChanged)
    Q_PROPERTY(QColor chipFill READ chipFill NOTIFY paletteChanged)
    Q_PROPERTY(QColor wallpaperChipFill READ wallpaperChipFill NOTIFY paletteChanged)
    Q_PROPERTY(QColor controlChipFill READ controlChipFill NOTIFY paletteChanged)
    Q_PROPERTY(QColor controlChipText READ controlChipText NOTIFY paletteChanged)
    Q_PROPERTY(QColor controlChipBorder READ controlChipBorder NOTIFY paletteChanged)
    Q_PROPERTY(QColor iconMuted READ iconMuted NOTIFY paletteChanged)
    Q_PROPERTY(QColor running READ running NOTIFY paletteChanged)
    Q_PROPERTY(QColor reconnecting READ reconnecting NOTIFY paletteChanged)
    Q_PROPERTY(QColor statusOk READ statusOk NOTIFY paletteChanged)
    Q_PROPERTY(QColor statusWarn READ statusWarn NOTIFY paletteChanged)
    Q_PROPERTY(QColor statusErr READ statusErr NOTIFY paletteChanged)
    Q_PROPERTY(QColor statusInfo READ statusInfo NOTIFY paletteChanged)
    Q_PROPERTY(QColor textPrimary READ textPrimary NOTIFY paletteChanged)
    Q_PROPERTY(QColor textMuted READ textMuted NOTIFY paletteChanged)
    Q_PROPERTY(QColor agentCodex READ agentCodex NOTIFY paletteChanged)
    Q_PROPERTY(QColor agentGemini READ agentGemini NOTIFY paletteChanged)
    Q_PROPERTY(QColor agentCursor READ agentCursor NOTIFY paletteChanged)
    Q_PROPERTY(QColor agentShell READ agentShell NOTIFY paletteChanged)
    Q_PROPERTY(QColor agentAgy READ agentAgy NOTIFY paletteChanged)
    Q_PROPERTY(QColor agentCodebuddy READ agentCodebuddy NOTIFY paletteChanged)
    Q_PROPERTY(QColor agentOpencode READ agentOpencode NOTIFY paletteChanged)
    Q_PROPERTY(QColor textPrimaryOnWallpaper READ textPrimaryOnWallpaper NOTIFY paletteChanged)
    Q_PROPERTY(QColor textSecondaryOnWallpaper READ textSecondaryOnWallpaper NOTIFY paletteChanged)
    Q_PROPERTY(QColor textMutedOnWallpaper READ textMutedOnWallpaper NOTIFY paletteChanged)
    Q_PROPERTY(QColor hairlineOnWallpaper READ hairlineOnWallpaper NOTIFY paletteChanged)
    Q_PROPERTY(QColor sidebarChromeTextOnWallpaper READ sidebarChromeTextOnWallpaper NOTIFY paletteChanged)
    Q_PROPERTY(QColor sidebarChromeMutedTextOnWallpaper READ sidebarChromeMutedTextOnWallpaper NOTIFY paletteChanged)
    Q_PROPERTY(QColor sidebarChromeControlBorderOnWallpaper READ sidebarChromeControlBorderOnWallpaper NOTIFY paletteChanged)
    Q_PROPERTY(QColor textPrimaryOnDarkWallpaperIsland READ textPrimaryOnDarkWallpaperIsland NOTIFY paletteChanged)
    Q_PROPERTY(QColor textMutedOnDarkWallpaperIsland READ textMutedOnDarkWallpaperIsland NOTIFY paletteChanged)
    Q_PROPERTY(QColor textMutedTitleOnWallpaperDark READ textMutedTitleOnWallpaperDark NOTIFY paletteChanged)
    Q_PROPERTY(QColor systemGreen READ systemGreen NOTIFY paletteChanged)
    Q_PROPERTY(QColor systemOrange READ systemOrange NOTIFY paletteChanged)
    Q_PROPERTY(QColor systemOrangeText READ systemOrangeText NOTIFY paletteChanged)
    Q_PROPERTY(QColor controlEdge READ controlEdge NOTIFY paletteChanged)
public:
    // Inherit means that nothing is set here; it is no third look. VovevTheme::Scheme repeats
    // these three by value, so a new entry has to be added there too.
    enum Scheme { Inherit, Light, Dark };
    Q_ENUM(Scheme)

    explicit VovevThemeAttached(QObject *owner);

    // Gives what was set on this item, so it stays Inherit under a dark ancestor; isDark() tells
    // the look in effect.
    Scheme scheme() const { return m_explicitScheme; }
    void setScheme(Scheme scheme);
    bool isDark() const { return m_dark; }
    // The resolved colour, which may come from an ancestor or from textPrimary when nothing is
    // set.
    QColor foreground() const { return m_foreground; }
    // Holds for the items below as well, until one of them sets a colour or token of its own.
    void setForeground(const QColor &color);
    // Removes only the colour: a token also set on this item takes over before any ancestor's
    // value does.
    void resetForeground();
    // A token name as the inherited foreground, resolved in each item's own scheme.
    QString foregroundToken() const { return m_explicitForegroundToken.value_or(QString()); }
    // Unlike a fixed colour, a token can look different further down: textPrimary set on a dark
    // item is white there, and 27, 36, 48 in a light item below it. A name the palette does not
    // know resolves to transparent.
    void setForegroundToken(const QString &token);
    void resetForegroundToken();
    // Computed on each call from the bridge's current theme and m_dark.
    QColor accent() const;
    int motionDuration() const { return VovevPalette::motionDurationMs; }
    int pulseDuration() const { return VovevPalette::pulseDurationMs; }
    // Dash first, then gap: 8 drawn and 5 left open.
    QVariantList dropRegionDash() const { return {VovevPalette::dropRegionDash, VovevPalette::dropRegionGap}; }

    // The pattern for the tokens below: base is 23, 26, 33 when m_dark is true and 248, 250, 252
    // otherwise. A new token needs its entry in VOVEV_COLOR_TOKENS, its definition in the palette,
    // and a getter and property here.
    QColor base() const { return VovevPalette::base().resolve(m_dark); }
    // Shares the pair of base, so a change to that token moves both.
    QColor flatChromeFill() const { return VovevPalette::flatChromeFill().resolve(m_dark); }
    QColor panel() const { return VovevPalette::panel().resolve(m_dark); }
    QColor panelLight() const { return VovevPalette::panelLight().resolve(m_dark); }
    // The same 29, 32, 39 in both looks, so the terminal stays dark in a light app.
    QColor terminalCanvasFill() const { return VovevPalette::terminalCanvasFill().resolve(m_dark); }
    // Translucent in both looks: a warm near-black at 45 % in light and black at 55 % in dark.
    QColor scrim() const { return VovevPalette::scrim().resolve(m_dark); }
    QColor edgeHighlight() const { return VovevPalette::edgeHighlight().resolve(m_dark); }
    QColor hairline() const { return VovevPalette::hairline().resolve(m_dark); }
    // Another name for hairline, with no pair of its own.
    QColor sidebarDetailSeparatorColor() const { return VovevPalette::sidebarDetailSeparatorColor().resolve(m_dark); }
    // Black or white at a low alpha, so it tints whatever surface lies beneath. Pressing
    // strengthens it, from 6 to 10 % in light and from 9 to 12 % in dark.
    QColor hoverFill() const { return VovevPalette::hoverFill().resolve(m_dark); }
    QColor pressedFill() const { return VovevPalette::pressedFill().resolve(m_dark); }
    QColor chipFill() const { return VovevPalette::chipFill().resolve(m_dark); }
    QColor wallpaperChipFill() const { return VovevPalette::wallpaperChipFill().resolve(m_dark); }
    // Identical in both looks, as are its text and border, so the three have to be changed
    // together to stay readable.
    QColor controlChipFill() const { return VovevPalette::controlChipFill().resolve(m_dark); }
    QColor controlChipText() const { return VovevPalette::controlChipText().resolve(m_dark); }
    QColor controlChipBorder() const { return VovevPalette::controlChipBorder().resolve(m_dark); }
    QColor iconMuted() const { return VovevPalette::iconMuted().resolve(m_dark); }
    // Its dark member is taken from systemGreen, so editing the dark green there changes this too;
    // the light member is separate.
    QColor running() const { return VovevPalette::running().resolve(m_dark); }
    // Takes its dark member from systemOrange in the same way.
    QColor reconnecting() const { return VovevPalette::reconnecting().resolve(m_dark); }
    QColor statusOk() const { return VovevPalette::statusOk().resolve(m_dark); }
    QColor statusWarn() const { return VovevPalette::statusWarn().resolve(m_dark); }
    QColor statusErr() const { return VovevPalette::statusErr().resolve(m_dark); }
    QColor statusInfo() const { return VovevPalette::statusInfo().resolve(m_dark); }
    QColor textPrimary() const { return VovevPalette::textPrimary().resolve(m_dark); }
    // Opaque in light but white at 74 % in dark, so there the drawn colour depends on what is
    // behind it.
    QColor textMuted() const { return VovevPalette::textMuted().resolve(m_dark); }
    // The agent colours all have a dark member that is brighter in each channel than the light
    // one, such as 46, 139, 122 against 83, 184, 164.
    QColor agentCodex() const { return VovevPalette::agentCodex().resolve(m_dark); }
    QColor agentGemini() const { return VovevPalette::agentGemini().resolve(m_dark); }
    QColor agentCursor() const { return VovevPalette::agentCursor().resolve(m_dark); }
    QColor agentShell() const { return VovevPalette::agentShell().resolve(m_dark); }
    QColor agentAgy() const { return VovevPalette::agentAgy().resolve(m_dark); }
    QColor agentCodebuddy() const { return VovevPalette::agentCodebuddy().resolve(m_dark); }
    QColor agentOpencode() const { return VovevPalette::agentOpencode().resolve(m_dark); }
    // The three wallpaper text levels share one hue per look and differ only in alpha: 100, 86 and
    // 74 % in light, and 100, 82 and 74 % in dark.
    QColor textPrimaryOnWallpaper() const { return VovevPalette::textPrimaryOnWallpaper().resolve(m_dark); }
    QColor textSecondaryOnWallpaper() const { return VovevPalette::textSecondaryOnWallpaper().resolve(m_dark); }
    QColor textMutedOnWallpaper() const { return VovevPalette::textMutedOnWallpaper().resolve(m_dark); }
    QColor hairlineOnWallpaper() const { return VovevPalette::hairlineOnWallpaper().resolve(m_dark); }
    // The sidebar chrome tokens ignore the scheme: white text, muted to 82 %, with a 14 % border
    // in both looks.
    QColor sidebarChromeTextOnWallpaper() const { return VovevPalette::sidebarChromeTextOnWallpaper().resolve(m_dark); }
    QColor sidebarChromeMutedTextOnWallpaper() const { return VovevPalette::sidebarChromeMutedTextOnWallpaper().resolve(m_dark); }
    QColor sidebarChromeControlBorderOnWallpaper() const { return VovevPalette::sidebarChromeControlBorderOnWallpaper().resolve(m_dark); }
    QColor textPrimaryOnDarkWallpaperIsland() const { return VovevPalette::textPrimaryOnDarkWallpaperIsland().resolve(m_dark); }
    QColor textMutedOnDarkWallpaperIsland() const { return VovevPalette::textMutedOnDarkWallpaperIsland().resolve(m_dark); }
    // Opaque white in both looks, unlike the other muted tokens.
    QColor textMutedTitleOnWallpaperDark() const { return VovevPalette::textMutedTitleOnWallpaperDark().resolve(m_dark); }
    QColor systemGreen() const { return VovevPalette::systemGreen().resolve(m_dark); }
    QColor systemOrange() const { return VovevPalette::systemOrange().resolve(m_dark); }
    // For words, where systemOrange is too pale on light surfaces: 128, 54, 0 there, and the same
    // orange in dark.
    QColor systemOrangeText() const { return VovevPalette::systemOrangeText().resolve(m_dark); }
    QColor controlEdge() const { return VovevPalette::controlEdge().resolve(m_dark); }
    // The colour of a tone here.
    Q_INVOKABLE QColor tone(int tone) const;

Q_SIGNALS:
    // Follows the setting on this item only; a change inherited from above shows through
    // paletteChanged.
    void schemeChanged();
    // Sent only when m_dark flips, since each property tied to it is a function of that flag
    // alone.
    void paletteChanged();
    void foregroundChanged();
    // Sent when the user's theme changes or when the scheme here flips.
    void accentChanged();

protected:
    // Rebuilds the members below from the settings here and above, so it can be run again at any
    // time.
    void resolve() override;

private:
    // The explicit members change only through the setters and resets; resolve() reads them and
    // never writes them.
    Scheme m_explicitScheme = Inherit;
    // Unset differs from a transparent colour, which is a real choice and hides the ancestor's.
    std::optional<QColor> m_explicitForeground;
    std::optional<QString> m_explicitForegroundToken;
    // Starts as light, so the first resolve() signals a palette change only for an item that turns
    // out dark.
    bool m_dark = false;
    QColor m_foreground;
    // The nearest explicit foreground, this one's or an ancestor's: those
    // below take it from here and resolve a token in their own scheme.
    std::optional<QColor> m_nearestForeground;
    // Filled by name and not as a colour; at most one hop up is needed, because the nearest themed
    // ancestor already holds what it inherited.
    std::optional<QString> m_nearestForegroundToken;
    // Resolved once: a change from here on reaches those that took from it.
    bool m_ready = false;
};
