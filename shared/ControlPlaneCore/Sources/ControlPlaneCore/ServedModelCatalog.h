/*
 * Declares the catalog as a map of kinds, each with its own models and aliases, filled by nested
 * read calls that share the reader's error state.
 */
#pragma once

#include <WireCore/JsonReader.h>

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

// The models the daemon serves per agent kind ("claude", "codex", ...).
// Read only; absent or null defaulted fields take their defaults.
struct ServedModelCatalog {
    // Only id is required.
    struct Model {
        QString id;
        std::optional<QString> family;
        std::optional<QString> displayName;
        bool latestInFamily = false;
        bool deprecated = false;
        bool removed = false;
        bool hidden = false;
        QStringList sources;

        static std::optional<Model> read(JsonReader &reader);
        bool operator==(const Model &) const = default;
    };

    struct Kind {
        std::vector<Model> models;
        // Keys and values are both plain strings; reading does not check that either one matches a
        // Model.
        std::map<QString, QString> aliases;

        static std::optional<Kind> read(JsonReader &reader);
        bool operator==(const Kind &) const = default;
    };

    // Keyed by kind name; the "kinds" object must be present but may be empty.
    std::map<QString, Kind> kinds;

    static std::optional<ServedModelCatalog> read(JsonReader &reader);
    static std::optional<ServedModelCatalog> fromJson(const nlohmann::json &value, QString *error = nullptr);
    bool operator==(const ServedModelCatalog &) const = default;
};
