#include "VovevThemeAttached.h"

#include "ThemeAccentBridge.h"
#include "ThemeManager.h"



VovevThemeAttached::VovevThemeAttached(QObject *owner) : InheritedAttached(owner)
{
    registerKind(&staticMetaObject);
    static bool followed = false;
    if (!followed) {
        followed = true;
        QObject::connect(ThemeManager::shared(), &ThemeManager::effectiveSchemeChanged, ThemeManager::shared(),
                         [] { invalidateAll(); });
    }
    connect(ThemeAccentBridge::instance(), &ThemeAccentBridge::themeChanged, this, &VovevThemeAttached::accentChanged);
    resolve();
}

void VovevThemeAttached::setScheme(Scheme scheme)
{
    if (scheme == m_explicitScheme)
        return;
    m_explicitScheme = scheme;
    Q_EMIT schemeChanged();
    invalidateAll();
}

void VovevThemeAttached::setForeground(const QColor &color)
{
    if (m_explicitForeground == color)
        return;
    m_explicitForeground = color;
    invalidateAll();
}

void VovevThemeAttached::resetForeground()
{
    if (!m_explicitForeground)
        return;
    m_explicitForeground.reset();
    invalidateAll();
}

QColor VovevThemeAttached::accent() const { return colorThemeAccent(ThemeAccentBridge::theme()); }

void VovevThemeAttached::resolve()
{
    std::optional<bool> dark;
    if (m_explicitScheme != Inherit)
        dark = m_explicitScheme == Dark;
    std::optional<QColor> foreground = m_explicitForeground;
    if (!dark || !foreground) {
        walkAncestors([&](InheritedAttached *same, QObject *) {
            if (auto *theme = static_cast<VovevThemeAttached *>(same)) {
                if (!dark && theme->m_explicitScheme != Inherit)
                    dark = theme->m_explicitScheme == Dark;
                if (!foreground && theme->m_explicitForeground)
                    foreground = theme->m_explicitForeground;
            }
            return dark.has_value() && foreground.has_value();
        });
    }
    const bool resolvedDark = dark.value_or(ThemeManager::shared()->isDark());
    const QColor resolvedForeground = foreground.value_or(VovevPalette::textPrimary().resolve(resolvedDark));
    if (resolvedDark != m_dark) {
        m_dark = resolvedDark;
        Q_EMIT paletteChanged();
    }
    if (resolvedForeground != m_foreground) {
        m_foreground = resolvedForeground;
        Q_EMIT foregroundChanged();
    }
}
