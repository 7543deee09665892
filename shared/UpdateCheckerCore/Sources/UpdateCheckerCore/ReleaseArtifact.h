#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <optional>

// One downloadable file of a release in the catalog: a display name and a
// file name relative to the host's downloads folder.
struct ReleaseArtifact {
    QString name;
    QString filename;

    bool operator==(const ReleaseArtifact &) const = default;

    // {"name", "filename"}, both required strings; other keys are ignored.
    static std::optional<ReleaseArtifact> decode(const nlohmann::json &object);
};
