/*
 * Passes web addresses to the desktop through one shared opener; any scheme but http or https,
 * such as file, returns false unopened.
 */
#include "DesktopUrlOpener.h"

#include <QDesktopServices>

DesktopUrlOpener &DesktopUrlOpener::shared()
{
    static DesktopUrlOpener instance;
    return instance;
}

bool DesktopUrlOpener::open(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return false;
    return QDesktopServices::openUrl(url);
}
