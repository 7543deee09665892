#include "FdaNeededMarker.h"

#include "UpdateMarkerFolder.h"

#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

#include <QFile>

QString FdaNeededMarker::markerPath()
{
    return UpdateMarkerFolder::file(QLatin1String(fileName));
}

std::optional<FdaNeededMarker> FdaNeededMarker::read()
{
    QFile file(markerPath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decode(file.readAll());
}

std::optional<FdaNeededMarker> FdaNeededMarker::decode(const QByteArray &bytes)
{
    const std::optional<nlohmann::json> object = JsonReader::parseObject(bytes);
    if (!object)
        return std::nullopt;
    JsonReader reader(*object);
    FdaNeededMarker marker;
    marker.paneId = reader.requiredString("paneId");
    marker.path = reader.requiredString("path");
    marker.ts = reader.requiredDouble("ts");
    if (!reader.ok())
        return std::nullopt;
    return marker;
}
