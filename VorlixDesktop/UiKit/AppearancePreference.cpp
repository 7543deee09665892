/*
 * Lists the appearance choices and converts them to and from their stored strings, so each written
 * value reads back as the same choice.
 */
#include "AppearancePreference.h"

QList<AppearancePreference> allAppearancePreferences()
{
    return {AppearancePreference::System, AppearancePreference::Light, AppearancePreference::Dark};
}

QString appearancePreferenceRawValue(AppearancePreference preference)
{
    switch (preference) {
    case AppearancePreference::System: return QStringLiteral("system");
    case AppearancePreference::Light: return QStringLiteral("light");
    case AppearancePreference::Dark: return QStringLiteral("dark");
    }
    // Reached only by a value outside the enum, such as a cast integer.
    return QStringLiteral("system");
}

AppearancePreference appearancePreferenceFromStored(const QString &stored)
{
    if (stored == QLatin1String("light"))
        return AppearancePreference::Light;
    if (stored == QLatin1String("dark"))
        return AppearancePreference::Dark;
    // "system" has no test of its own and lands here.
    return AppearancePreference::System;
}
