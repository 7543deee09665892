#include "WindowLaunchSettings.h"

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>

WindowLaunchSettings &WindowLaunchSettings::shared()
{
    static WindowLaunchSettings *instance = new WindowLaunchSettings(DesktopIsolation::defaults());
    return *instance;
}

WindowLaunchSettings *WindowLaunchSettings::create(QQmlEngine *, QJSEngine *)
{
    WindowLaunchSettings *settings = &shared();
    QJSEngine::setObjectOwnership(settings, QJSEngine::CppOwnership);
    return settings;
}

WindowLaunchSettings::WindowLaunchSettings(UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults)
{
    const QVariant stored = m_defaults.value(QString::fromLatin1(key));
    m_enabled = stored.isValid() ? stored.toBool() : true;
}

void WindowLaunchSettings::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    Q_EMIT isEnabledChanged();
    if (!m_defaults.setValue(QString::fromLatin1(key), enabled))
        qWarning("Could not save the open-at-launch setting");
}
