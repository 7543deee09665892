#pragma once

#include <Foundation/PrivacySwitchSettings.h>

#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The activity recording switch as the views see it.
class ActivityRecordingSettings : public PrivacySwitchSettings {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // No default constructor: QML takes the app's instance from create().
    explicit ActivityRecordingSettings(QObject *parent);

    // The app-wide instance, created on first use on the calling thread.
    static ActivityRecordingSettings *create(QQmlEngine *, QJSEngine *);
};
