/*
 * Loads the open-at-launch setting once, in the constructor, then answers from memory and writes
 * changes through to the user defaults.
 */
#include "WindowLaunchSettings.h"

#include <Foundation/QmlStores.h>

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>


WindowLaunchSettings *WindowLaunchSettings::create(QQmlEngine *engine, QJSEngine *)
{
    return QmlStores::take<WindowLaunchSettings>(engine);
}

WindowLaunchSettings::WindowLaunchSettings(UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults)
{
    const QVariant stored = m_defaults.value(QString::fromLatin1(key));
    // A stored false must stay apart from no stored value, which means on.
    m_enabled = stored.isValid() ? stored.toBool() : true;
}

void WindowLaunchSettings::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    Q_EMIT isEnabledChanged();
    // A failed save is only logged: the new value stays in memory and has already been signalled.
    if (!m_defaults.setValue(QString::fromLatin1(key), enabled))
        qWarning("Could not save the open-at-launch setting");
}
