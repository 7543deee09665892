#pragma once


#include <WireCore/JsonReader.h>

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// The user's label for a pane.
struct PaneLabelRow {
    QString paneId;
    std::optional<QString> role;
    std::optional<QString> customName;
    std::optional<QString> topicTag;

    // Strict: a missing required field or any field of the wrong type fails.
    static std::optional<PaneLabelRow> read(JsonReader &reader);
    static std::optional<PaneLabelRow> fromJson(const nlohmann::json &value, QString *error = nullptr);
    nlohmann::json toJson() const;
    bool operator==(const PaneLabelRow &) const = default;
};
