/*
 * Parses the bytes as JSON with exceptions turned off, so malformed text yields a value that fails
 * the object check and gives an empty list.
 */
#include "CrewRegistryIds.h"

#include <nlohmann/json.hpp>

QStringList crewRegistryIds(const QByteArray &registryListOutput)
{
    QStringList ids;
    const auto registry = nlohmann::json::parse(registryListOutput.toStdString(), nullptr, false);
    if (registry.is_object() && registry["crews"].is_array()) {
        for (const auto &crew : registry["crews"])
            ids << QString::fromStdString(crew.value("crewId", std::string()));
    }
    return ids;
}
