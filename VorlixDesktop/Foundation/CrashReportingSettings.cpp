#include "CrashReportingSettings.h"

#include "CrashReportingPrivacy.h"

#include <QJSEngine>
#include <QQmlEngine>

CrashReportingSettings::CrashReportingSettings(QObject *parent)
    : PrivacySwitchSettings(CrashReportingPrivacy::isEnabled(), [](bool enabled, QString *error) { return CrashReportingPrivacy::setEnabled(enabled, error); },
                            parent)
{
}

CrashReportingSettings &CrashReportingSettings::shared()
{
    static CrashReportingSettings *instance = new CrashReportingSettings(nullptr);
    return *instance;
}

CrashReportingSettings *CrashReportingSettings::create(QQmlEngine *, QJSEngine *)
{
    CrashReportingSettings *instance = &shared();
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}
