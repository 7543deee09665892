#include "PermissionLossMarker.h"

#include "UpdateMarkerFolder.h"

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
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return decode(file.readAll());
}

QStringList decode(const QByteArray &bytes)
{
    const std::optional<nlohmann::json> object = JsonReader::parseObject(bytes);
    if (!object)
        return {};
    JsonReader reader(*object);
    const std::optional<QStringList> lost = reader.optionalStringList("lost");
    return reader.ok() && lost ? *lost : QStringList();
}

} // namespace PermissionLossMarker
