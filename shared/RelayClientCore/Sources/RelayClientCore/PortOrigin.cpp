/*
 * Maps a port's origin to its wire word and back; matching is exact, and an unknown word gives no
 * value.
 */
#include "PortOrigin.h"

QString wireValue(PortOrigin origin)
{
    return origin == PortOrigin::Pinned ? QStringLiteral("pinned") : QStringLiteral("discovered");
}

std::optional<PortOrigin> portOriginFromWire(const QString &text)
{
    if (text == QLatin1String("pinned"))
        return PortOrigin::Pinned;
    if (text == QLatin1String("discovered"))
        return PortOrigin::Discovered;
    return std::nullopt;
}
