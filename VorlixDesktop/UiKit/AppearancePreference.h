#pragma once

#include <QList>
#include <QString>

// The user's appearance choice; stored as its raw value.
enum class AppearancePreference { System, Light, Dark };

QList<AppearancePreference> allAppearancePreferences();
QString appearancePreferenceRawValue(AppearancePreference preference);
// "light" and "dark" exactly; anything else (other casings included) is system.
AppearancePreference appearancePreferenceFromStored(const QString &stored);
