/*
 * Loads the stored appearance and accent choices, works out whether the app is light or dark, and
 * tells views when either changes. A setter first writes to the defaults, then updates its member
 * and emits. The system mode is kept apart from the preference, and effectiveScheme() combines the
 * two on each call. Portal signals and palette events both end in refreshSystemColorScheme(),
 * which reads the sources again. The accent is also pushed to ThemeAccentBridge, which the
 * attached themes read.
 */
#include "ThemeManager.h"

#include "ThemeAccentBridge.h"

#include <Foundation/LanguageManager.h>
#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>
#include <Platform/PortalSystemAppearance.h>

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QQmlEngine>

ThemeManager::ThemeManager(UserDefaults &defaults, SystemAppearance *systemAppearance,
                           std::function<bool()> paletteIsDark, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_systemAppearance(systemAppearance),
      m_paletteIsDark(paletteIsDark ? std::move(paletteIsDark) : &ThemeManager::applicationPaletteIsDark)
{
    m_preference = appearancePreferenceFromStored(m_defaults.value(preferenceKey).toString());
    // A stored name that colorThemeFromRaw() does not recognise gives slate.
    m_colorTheme = colorThemeFromRaw(m_defaults.value(colorThemeKey).toString()).value_or(ColorTheme::Slate);
    // Without this push the bridge would stay on slate until a theme is next chosen.
    ThemeAccentBridge::setTheme(m_colorTheme);
    m_systemColorScheme = resolveSystemColorScheme(readPortal(), m_paletteIsDark());

    // Follow later switches only once the application exists.
    if (qGuiApp) {
        if (m_systemAppearance) {
            connect(m_systemAppearance, &SystemAppearance::colorSchemeChanged, this,
                    &ThemeManager::refreshSystemColorScheme);
        }
        // Palette changes arrive as events sent to the application object, so the filter sits
        // there.
        qGuiApp->installEventFilter(this);
    }
}

ThemeManager::~ThemeManager() = default;

ThemeManager *ThemeManager::shared()
{
    static ThemeManager *manager = [] {
        auto *appearance = new PortalSystemAppearance();
        auto *m = new ThemeManager(DesktopIsolation::defaults(), appearance);
        // The constructor needs the portal object first, so the manager becomes its parent only
        // afterwards.
        appearance->setParent(m);
        return m;
    }();
    return manager;
}

ThemeManager *ThemeManager::create(QQmlEngine *, QJSEngine *)
{
    ThemeManager *m = shared();
    // Without this the QML engine would own the singleton and delete it with itself, while
    // shared() keeps returning the pointer.
    QQmlEngine::setObjectOwnership(m, QQmlEngine::CppOwnership);
    return m;
}

void ThemeManager::setPreference(AppearancePreference preference)
{
    // Taken before the member changes, to compare with afterwards.
    const Scheme before = effectiveScheme();
    // Written even when the value is the same, so choosing it again retries a save that failed.
    store(preferenceKey, appearancePreferenceRawValue(preference));
    if (m_preference == preference)
        return;
    m_preference = preference;
    Q_EMIT preferenceChanged();
    // Going from System to Dark on a dark desktop changes the preference but not the result, so
    // only preferenceChanged is sent.
    if (effectiveScheme() != before)
        Q_EMIT effectiveSchemeChanged();
}

void ThemeManager::setColorTheme(ColorTheme theme)
{
    store(colorThemeKey, colorThemeRawValue(theme));
    // The bridge is updated before colorThemeChanged, so handlers of that signal find both in
    // step.
    ThemeAccentBridge::setTheme(theme);
    if (m_colorTheme == theme)
        return;
    m_colorTheme = theme;
    Q_EMIT colorThemeChanged();
}

ThemeManager::Scheme ThemeManager::effectiveScheme() const
{
    switch (m_preference) {
    case AppearancePreference::Light: return Scheme::Light;
    case AppearancePreference::Dark: return Scheme::Dark;
    case AppearancePreference::System: break;
    }
    // Reached only for System, which defers to the desktop's mode.
    return m_systemColorScheme;
}

void ThemeManager::setPreferenceName(const QString &raw)
{
    // Only a name from the known list gets through; any other leaves both the member and the
    // stored value as they were.
    for (AppearancePreference p : allAppearancePreferences()) {
        if (appearancePreferenceRawValue(p) == raw) {
            setPreference(p);
            return;
        }
    }
    qWarning("ThemeManager: unknown appearance preference ignored");
}

void ThemeManager::setColorThemeName(const QString &raw)
{
    if (const auto theme = colorThemeFromRaw(raw))
        setColorTheme(*theme);
    else
        qWarning("ThemeManager: unknown colour theme ignored");
}

QString ThemeManager::systemColorSchemeName() const
{
    return m_systemColorScheme == Scheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
}

QStringList ThemeManager::preferenceNames() const
{
    QStringList names;
    for (AppearancePreference p : allAppearancePreferences())
        names << appearancePreferenceRawValue(p);
    return names;
}

QStringList ThemeManager::colorThemeNames() const
{
    QStringList names;
    for (ColorTheme t : allColorThemes())
        names << colorThemeRawValue(t);
    return names;
}

void ThemeManager::refreshSystemColorScheme()
{
    const Scheme resolved = resolveSystemColorScheme(readPortal(), m_paletteIsDark());
    if (resolved == m_systemColorScheme)
        return;
    // With a Light preference, a desktop that turns dark sends systemColorSchemeChanged alone,
    // since the result stays light.
    const Scheme before = effectiveScheme();
    m_systemColorScheme = resolved;
    Q_EMIT systemColorSchemeChanged();
    if (effectiveScheme() != before)
        Q_EMIT effectiveSchemeChanged();
}

ThemeManager::Scheme ThemeManager::resolveSystemColorScheme(std::optional<uint> portalColorScheme, bool paletteIsDark)
{
    // A portal value of 0 gives light even when the palette is dark.
    if (portalColorScheme)
        return *portalColorScheme == 1 ? Scheme::Dark : Scheme::Light;
    return paletteIsDark ? Scheme::Dark : Scheme::Light;
}

bool ThemeManager::applicationPaletteIsDark()
{
    if (!qGuiApp)
        return false;
    const QPalette palette = QGuiApplication::palette();
    // A window colour darker than its text means dark: lightness 30 under text of 230 is dark, and
    // equal values count as light.
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

bool ThemeManager::eventFilter(QObject *watched, QEvent *event)
{
    // Queued, so the palette is read after this event has been handled, not during its delivery.
    if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange)
        QMetaObject::invokeMethod(this, &ThemeManager::refreshSystemColorScheme, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

std::optional<uint> ThemeManager::readPortal() const
{
    // The QPointer turns null if the portal object is destroyed, and the palette then decides.
    return m_systemAppearance ? m_systemAppearance->colorScheme() : std::nullopt;
}

void ThemeManager::store(const QString &key, const QString &value)
{
    // A write that succeeds gives an empty text, which clears the error of an earlier failure.
    const QString error = m_defaults.setValue(key, value)
        ? QString()
        : LanguageManager::text(QStringLiteral("appearance.error.not_saved"));
    if (error == m_saveError)
        return;
    m_saveError = error;
    Q_EMIT saveErrorChanged();
}
