/*
 * Binds the shared privacy switch to the activity recording setting: the stored value is read once
 * at construction, later changes go through the setter, and QML gets its instance from create().
 */
#include "ActivityRecordingSettings.h"

#include <Foundation/QmlStores.h>

#include "ActivityRecordingPrivacy.h"

#include <QJSEngine>
#include <QQmlEngine>

ActivityRecordingSettings::ActivityRecordingSettings(QObject *parent)
    : PrivacySwitchSettings(ActivityRecordingPrivacy::isEnabled(), [](bool enabled, QString *error) { return ActivityRecordingPrivacy::setEnabled(enabled, error); },
                            parent)
{
}


ActivityRecordingSettings *ActivityRecordingSettings::create(QQmlEngine *engine, QJSEngine *)
{
    return QmlStores::take<ActivityRecordingSettings>(engine);
}
