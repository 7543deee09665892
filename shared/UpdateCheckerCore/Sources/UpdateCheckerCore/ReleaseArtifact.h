#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <optional>

// One downloadable file of a release in the catalog: a display name, a
// file name relative to the host's downloads folder and, for the files the
// daemon's tool installs, the SHA-256 of the file (64 hex digits).
struct ReleaseArtifact {
    QString name;
    QString filename;
    std::optional<QString> sha256;

    bool operator==(const ReleaseArtifact &) const = default;

    // {"name", "filename"}, both required strings, and an optional string
    // "sha256"; other keys are ignored.
    static std::optional<ReleaseArtifact> decode(const nlohmann::json &object);
};
