/*
 * Ties the views' switch to the stored one: the base class gets the value read at construction and
 * a callback that stores changes through CrashReportingPrivacy.
 */
#include "CrashReportingSettings.h"

#include "QmlStores.h"

#include "CrashReportingPrivacy.h"

#include <QJSEngine>
#include <QQmlEngine>

CrashReportingSettings::CrashReportingSettings(QObject *parent)
    : PrivacySwitchSettings(CrashReportingPrivacy::isEnabled(), [](bool enabled, QString *error) { return CrashReportingPrivacy::setEnabled(enabled, error); },
                            parent)
{
}


CrashReportingSettings *CrashReportingSettings::create(QQmlEngine *engine, QJSEngine *)
{
    return QmlStores::take<CrashReportingSettings>(engine);
}
