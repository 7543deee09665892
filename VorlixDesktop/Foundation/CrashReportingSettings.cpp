#include "CrashReportingSettings.h"

#include "CrashReportingPrivacy.h"

#include <QJSEngine>
#include <QQmlEngine>

CrashReportingSettings::CrashReportingSettings(QObject *parent)
    : QObject(parent)
    , m_isEnabled(CrashReportingPrivacy::isEnabled())
{
}

CrashReportingSettings &CrashReportingSettings::shared()
{
    static CrashReportingSettings *instance = new CrashReportingSettings;
    return *instance;
}

CrashReportingSettings *CrashReportingSettings::create(QQmlEngine *, QJSEngine *)
{
    CrashReportingSettings *instance = &shared();
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

bool CrashReportingSettings::toggle()
{
    const bool next = !m_isEnabled;
    QString error;
    if (!CrashReportingPrivacy::setEnabled(next, &error)) {
        setSaveError(error.isEmpty() ? QStringLiteral("The setting could not be saved.") : error);
        return false;
    }
    setSaveError({});
    m_isEnabled = next;
    emit isEnabledChanged();
    return true;
}

void CrashReportingSettings::setSaveError(const QString &error)
{
    if (m_saveError == error)
        return;
    m_saveError = error;
    emit saveErrorChanged();
}
