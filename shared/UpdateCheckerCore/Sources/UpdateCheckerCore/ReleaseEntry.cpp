/*
 * Decodes one release of the catalog together with its artifacts. Version, build and channel are
 * strict and reject the entry, while trouble in the artifacts costs only the list.
 */
#include "ReleaseEntry.h"

#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

std::optional<ReleaseEntry> ReleaseEntry::decode(const nlohmann::json &object)
{
    if (!object.is_object())
        return std::nullopt;
    JsonReader reader(object);
    ReleaseEntry entry;
    entry.version = reader.requiredString("version");
    entry.build = reader.requiredInt("build");
    entry.channel = reader.requiredString("channel");
    if (!reader.ok())
        return std::nullopt;
    // Artifacts are all or nothing: one bad element leaves the list empty.
    const auto artifacts = object.find("artifacts");
    // A missing key or a value that is not an array keeps the entry.
    if (artifacts != object.end() && artifacts->is_array()) {
        QList<ReleaseArtifact> read;
        for (const nlohmann::json &element : *artifacts) {
            const std::optional<ReleaseArtifact> artifact = ReleaseArtifact::decode(element);
            if (!artifact) {
                // Drops the artifacts already read: if the second of three is bad, the first goes
                // too.
                read.clear();
                break;
            }
            read.append(*artifact);
        }
        entry.artifacts = read;
    }
    return entry;
}
