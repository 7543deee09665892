#pragma once

#include "AppearancePreference.h"
#include "ColorTheme.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QJSEngine;
class QQmlEngine;
class SystemAppearance;
class UserDefaults;

// The appearance preference, the accent theme and the system's current light
// or dark mode. Both choices persist in the instance's defaults suite; the
// system mode comes from the desktop portal, falling back to the palette.
class ThemeManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString preference READ preferenceName WRITE setPreferenceName NOTIFY preferenceChanged)
    Q_PROPERTY(QString colorTheme READ colorThemeName WRITE setColorThemeName NOTIFY colorThemeChanged)
    Q_PROPERTY(QString systemColorScheme READ systemColorSchemeName NOTIFY systemColorSchemeChanged)
    Q_PROPERTY(bool dark READ isDark NOTIFY effectiveSchemeChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY colorThemeChanged)
    Q_PROPERTY(QStringList preferences READ preferenceNames CONSTANT)
    Q_PROPERTY(QStringList colorThemes READ colorThemeNames CONSTANT)
    Q_PROPERTY(QString saveError READ saveError NOTIFY saveErrorChanged)
public:
    enum class Scheme { Light, Dark };
    Q_ENUM(Scheme)

    // `systemAppearance` may be null (no portal). `paletteIsDark` answers the
    // fallback; by default it reads the application palette.
    ThemeManager(UserDefaults &defaults, SystemAppearance *systemAppearance,
                 std::function<bool()> paletteIsDark = {}, QObject *parent = nullptr);
    ~ThemeManager() override;

    // The shared manager over the instance's defaults and the desktop portal.
    static ThemeManager *shared();
    static ThemeManager *create(QQmlEngine *, QJSEngine *);

    AppearancePreference preference() const { return m_preference; }
    void setPreference(AppearancePreference preference);
    ColorTheme colorTheme() const { return m_colorTheme; }
    void setColorTheme(ColorTheme theme);
    Scheme systemColorScheme() const { return m_systemColorScheme; }
    Scheme effectiveScheme() const;
    bool isDark() const { return effectiveScheme() == Scheme::Dark; }
    QColor accent() const { return colorThemeAccent(m_colorTheme); }
    QString saveError() const { return m_saveError; }

    QString preferenceName() const { return appearancePreferenceRawValue(m_preference); }
    void setPreferenceName(const QString &raw);
    QString colorThemeName() const { return colorThemeRawValue(m_colorTheme); }
    void setColorThemeName(const QString &raw);
    QString systemColorSchemeName() const;
    QStringList preferenceNames() const;
    QStringList colorThemeNames() const;

    Q_INVOKABLE void refreshSystemColorScheme();

    // A portal value decides when present (1 is dark, anything else light);
    // without one the palette decides.
    static Scheme resolveSystemColorScheme(std::optional<uint> portalColorScheme, bool paletteIsDark);
    static bool applicationPaletteIsDark();

    static inline const QString preferenceKey = QStringLiteral("appearancePreference");
    static inline const QString colorThemeKey = QStringLiteral("colorTheme");

Q_SIGNALS:
    void preferenceChanged();
    void colorThemeChanged();
    void systemColorSchemeChanged();
    void effectiveSchemeChanged();
    void saveErrorChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::optional<uint> readPortal() const;
    void store(const QString &key, const QString &value);

    UserDefaults &m_defaults;
    QPointer<SystemAppearance> m_systemAppearance;
    std::function<bool()> m_paletteIsDark;
    AppearancePreference m_preference = AppearancePreference::System;
    ColorTheme m_colorTheme = ColorTheme::Slate;
    Scheme m_systemColorScheme = Scheme::Light;
    QString m_saveError;
};
