/*
 * Decodes one artifact object of a release catalog. Fields are filled first and the reader is
 * asked once at the end, so an incomplete artifact is never returned.
 */
#include "ReleaseArtifact.h"

#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

std::optional<ReleaseArtifact> ReleaseArtifact::decode(const nlohmann::json &object)
{
    if (!object.is_object())
        return std::nullopt;
    JsonReader reader(object);
    ReleaseArtifact artifact;
    artifact.name = reader.requiredString("name");
    artifact.filename = reader.requiredString("filename");
    artifact.sha256 = reader.optionalString("sha256");
    if (!reader.ok())
        return std::nullopt;
    return artifact;
}
