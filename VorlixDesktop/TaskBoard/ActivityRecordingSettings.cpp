#include "ActivityRecordingSettings.h"

#include "ActivityRecordingPrivacy.h"

#include <QJSEngine>
#include <QQmlEngine>

ActivityRecordingSettings::ActivityRecordingSettings(QObject *parent)
    : PrivacySwitchSettings(ActivityRecordingPrivacy::isEnabled(), [](bool enabled, QString *error) { return ActivityRecordingPrivacy::setEnabled(enabled, error); },
                            parent)
{
}

ActivityRecordingSettings &ActivityRecordingSettings::shared()
{
    static ActivityRecordingSettings *instance = new ActivityRecordingSettings(nullptr);
    return *instance;
}

ActivityRecordingSettings *ActivityRecordingSettings::create(QQmlEngine *, QJSEngine *)
{
    ActivityRecordingSettings *instance = &shared();
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}
