/*
 * Loads one small JSON record from the update marker folder into a value. The reading path gets
 * the bytes and hands them to the decoder, which also works on its own with bytes from elsewhere.
 * Each failure ends as none.
 */
#include "FdaNeededMarker.h"

#include "UpdateMarkerFolder.h"

#include <Platform/OutsideFileReader.h>
#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

#include <QFile>

QString FdaNeededMarker::markerPath()
{
    return UpdateMarkerFolder::file(QLatin1String(fileName));
}

std::optional<FdaNeededMarker> FdaNeededMarker::read()
{
    const OutsideFileReader::Result read = OutsideFileReader::readNow(markerPath(), 64 * 1024);
    if (!read.ok())
        return std::nullopt;
    return decode(read.bytes);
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
    // One check after all three keys covers each of them, so a half-filled marker never leaves
    // this method.
    if (!reader.ok())
        return std::nullopt;
    return marker;
}
