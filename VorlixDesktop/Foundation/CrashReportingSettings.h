#pragma once

#include <Foundation/PrivacySwitchSettings.h>

#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The crash-report sharing switch as the views see it.
class CrashReportingSettings : public PrivacySwitchSettings {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // No default constructor: QML takes the app's instance from create().
    explicit CrashReportingSettings(QObject *parent);

    // The app-wide instance, created on first use on the calling thread.
    static CrashReportingSettings *create(QQmlEngine *, QJSEngine *);
};
