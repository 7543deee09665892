/*
 * Turns the path of a set-aside preferences file into a localized desktop notification that names
 * it.
 */
#include "PreferencesSetAsideNotice.h"

#include "LanguageManager.h"

#include <DesktopIsolationCore/UserDefaults.h>
#include <Platform/NotificationCenter.h>

namespace PreferencesSetAsideNotice {

// Nothing here remembers an earlier post: each call that finds a path posts again, under the same
// identifier.
bool post(const UserDefaults &defaults, NotificationCenter *notifications)
{
    const QString setAside = defaults.setAsideFile();
    if (setAside.isEmpty() || !notifications)
        return false;
    SystemNotification notice;
    notice.identifier = QStringLiteral("preferences-set-aside");
    notice.title = LanguageManager::text(QStringLiteral("preferences.set_aside.title"));
    notice.body = LanguageManager::text(QStringLiteral("preferences.set_aside.body"), {setAside});
    notifications->post(notice);
    return true;
}

} // namespace PreferencesSetAsideNotice
