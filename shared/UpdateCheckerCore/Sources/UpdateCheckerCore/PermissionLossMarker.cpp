/*
 * Loads the list of lost permissions from its JSON marker. Reading passes the bytes to the
 * decoder, and failures at either step give an empty list, so callers cannot tell them from a
 * marker with nothing lost.
 */
#include "PermissionLossMarker.h"

#include "UpdateMarkerFolder.h"

#include <Platform/OutsideFileReader.h>
#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

#include <QFile>

namespace PermissionLossMarker {

QString path()
{
    return UpdateMarkerFolder::file(QLatin1String(fileName));
}

QStringList read()
{
    const OutsideFileReader::Result read = OutsideFileReader::readNow(path(), 64 * 1024);
    if (!read.ok())
        return {};
    return decode(read.bytes);
}

QStringList decode(const QByteArray &bytes)
{
    const std::optional<nlohmann::json> object = JsonReader::parseObject(bytes);
    if (!object)
        return {};
    JsonReader reader(*object);
    const std::optional<QStringList> lost = reader.optionalStringList("lost");
    // A missing list and a failed reader end alike, and lost is dereferenced only when it holds a
    // value.
    return reader.ok() && lost ? *lost : QStringList();
}

} // namespace PermissionLossMarker
