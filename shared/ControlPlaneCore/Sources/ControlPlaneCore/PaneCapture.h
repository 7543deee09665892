#pragma once


#include <WireCore/JsonReader.h>

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// Reply of "capture": the pane's text.
struct PaneCapture {
    QString paneId;
    QString content;

    // Strict: a missing required field or any field of the wrong type fails.
    static std::optional<PaneCapture> read(JsonReader &reader);
    static std::optional<PaneCapture> fromJson(const nlohmann::json &value, QString *error = nullptr);
    nlohmann::json toJson() const;
    bool operator==(const PaneCapture &) const = default;
};
