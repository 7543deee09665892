/*
 * Works out the scheme, foreground and accent in effect at one item. The setters record what is
 * set on the item itself and then invalidate from there; resolve() fills each gap from the nearest
 * themed ancestor and, failing that, from ThemeManager or the primary text colour. It emits only
 * for values that changed, and passes the change on to dependents when they could be affected.
 */
#include "VovevThemeAttached.h"

#include "ReadableAccent.h"
#include "ThemeAccentBridge.h"
#include "ThemeManager.h"



VovevThemeAttached::VovevThemeAttached(QObject *owner) : InheritedAttached(owner)
{
    registerKind(&staticMetaObject);
    // One connection serves the whole application, however many items have a theme; each new
    // object would otherwise add its own.
    static bool followed = false;
    if (!followed) {
        followed = true;
        QObject::connect(ThemeManager::shared(), &ThemeManager::effectiveSchemeChanged, ThemeManager::shared(),
                         [] { invalidateAll(); });
    }
    // The accent is not cached here, so a theme change needs only the signal and no new resolve().
    connect(ThemeAccentBridge::instance(), &ThemeAccentBridge::themeChanged, this, &VovevThemeAttached::accentChanged);
    resolve();
    // Set after the first resolve(), which therefore never invalidates dependents.
    m_ready = true;
}

void VovevThemeAttached::setScheme(Scheme scheme)
{
    if (scheme == m_explicitScheme)
        return;
    m_explicitScheme = scheme;
    Q_EMIT schemeChanged();
    invalidateFromHere();
}

void VovevThemeAttached::setForeground(const QColor &color)
{
    if (m_explicitForeground == color)
        return;
    m_explicitForeground = color;
    invalidateFromHere();
}

void VovevThemeAttached::resetForeground()
{
    if (!m_explicitForeground)
        return;
    m_explicitForeground.reset();
    invalidateFromHere();
}

void VovevThemeAttached::setForegroundToken(const QString &token)
{
    if (token.isEmpty()) {
        // An empty name means no token, so it is never stored as one.
        resetForegroundToken();
        return;
    }
    if (m_explicitForegroundToken == token)
        return;
    m_explicitForegroundToken = token;
    invalidateFromHere();
}

void VovevThemeAttached::resetForegroundToken()
{
    if (!m_explicitForegroundToken)
        return;
    m_explicitForegroundToken.reset();
    invalidateFromHere();
}

QColor VovevThemeAttached::accent() const
{
    // The accent is adjusted for the scheme at this item, so one theme can give two colours in one
    // window.
    const QColor accent = colorThemeAccent(ThemeAccentBridge::theme());
    return m_dark ? ReadableAccent::onDarkGlass(accent) : ReadableAccent::onLightGlass(accent);
}

QColor VovevThemeAttached::tone(int tone) const
{
    switch (Tone::Value(tone)) {
    case Tone::Muted: return textMuted();
    case Tone::Accent: return accent();
    case Tone::Ok: return statusOk();
    case Tone::Warn: return statusWarn();
    case Tone::Error: return statusErr();
    case Tone::Info: return statusInfo();
    case Tone::Running: return running();
    case Tone::Reconnecting: return reconnecting();
    case Tone::Orange: return systemOrangeText();
    }
    // QML passes a plain int, and a number outside the enum falls through to the muted colour.
    return textMuted();
}

void VovevThemeAttached::resolve()
{
    std::optional<bool> dark;
    if (m_explicitScheme != Inherit)
        dark = m_explicitScheme == Dark;
    // The nearest explicit foreground wins, whether a colour or a token.
    std::optional<QColor> foreground = m_explicitForeground;
    std::optional<QString> foregroundToken = m_explicitForegroundToken;
    // Colour and token count as one setting: either one set here hides both of the ancestor's.
    const bool foregroundFound = foreground || foregroundToken;
    // The nearest ancestor with a theme holds what lies above it.
    if (!dark || !foregroundFound) {
        if (auto *nearest = static_cast<VovevThemeAttached *>(nearestOfKind())) {
            if (!dark)
                dark = nearest->m_dark;
            if (!foregroundFound) {
                // Both are copied, so the source itself travels down and not just the colour it
                // gave there.
                foreground = nearest->m_nearestForeground;
                foregroundToken = nearest->m_nearestForegroundToken;
            }
        }
    }
    const bool resolvedDark = dark.value_or(ThemeManager::shared()->isDark());
    QColor resolvedForeground = VovevPalette::textPrimary().resolve(resolvedDark);
    // A colour wins over a token when an item has both.
    if (foreground)
        resolvedForeground = *foreground;
    else if (foregroundToken)
        resolvedForeground = VovevPalette::token(*foregroundToken).resolve(resolvedDark);
    // The source is compared as well as the colour. Going from controlChipText to textPrimary in a
    // dark item leaves it white, but a light item below must go from white to 27, 36, 48.
    const bool sourceChanged = foreground != m_nearestForeground || foregroundToken != m_nearestForegroundToken;
    m_nearestForeground = foreground;
    m_nearestForegroundToken = foregroundToken;
    const bool darkChanged = resolvedDark != m_dark;
    if (darkChanged) {
        m_dark = resolvedDark;
        Q_EMIT paletteChanged();
        // The accent depends on the scheme too, so it changes along with the palette.
        Q_EMIT accentChanged();
    }
    if (resolvedForeground != m_foreground) {
        m_foreground = resolvedForeground;
        Q_EMIT foregroundChanged();
    }
    if (m_ready && (darkChanged || sourceChanged))
        invalidateDependents();
}
