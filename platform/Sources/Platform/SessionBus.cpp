/*
 * Looks for a session bus in the environment, then in the runtime folder, and changes the
 * environment only when neither has one.
 */
#include "SessionBus.h"

#include "XdgPaths.h"

#include <QFile>

#include <sys/stat.h>

namespace SessionBus {

bool preventAutolaunch()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return false;
    if (const QString runtime = XdgPaths::runtimeDir(); !runtime.isEmpty()) {
        struct stat info {};
        const QByteArray bus = QFile::encodeName(runtime + QStringLiteral("/bus"));
        // Only a socket counts; a plain file named bus does not.
        if (::stat(bus.constData(), &info) == 0 && S_ISSOCK(info.st_mode))
            return false;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    return true;
}

} // namespace SessionBus
