/*
 * Hands a local path, as a file URL, to the desktop through one shared opener.
 */
#include "DesktopFileOpener.h"

#include <QDesktopServices>
#include <QUrl>

DesktopFileOpener &DesktopFileOpener::shared()
{
    static DesktopFileOpener opener;
    return opener;
}

bool DesktopFileOpener::open(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
