/*
 * Builds one QIcon from a PNG resource per size, so each entry in sizes() needs its image.
 */
#include "AppIcon.h"

#include <QString>

namespace AppIcon {

QList<int> sizes()
{
    return {16, 22, 24, 32, 48, 64, 128, 256};
}

QIcon icon()
{
    QIcon icon;
    for (const int side : sizes())
        icon.addFile(QStringLiteral(":/Vorlix/Shell/icons/vorlix-%1.png").arg(side), QSize(side, side));
    return icon;
}

} // namespace AppIcon
