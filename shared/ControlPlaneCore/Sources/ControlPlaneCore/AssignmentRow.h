#pragma once


#include <WireCore/JsonReader.h>

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// The task assigned to a pane.
struct AssignmentRow {
    QString paneId;
    std::optional<QString> crewId;
    QString task;
    QString state;
    double assignedAt = 0;
    int64_t queuePos = 0;

    // Strict: a missing required field or any field of the wrong type fails.
    static std::optional<AssignmentRow> read(JsonReader &reader);
    static std::optional<AssignmentRow> fromJson(const nlohmann::json &value, QString *error = nullptr);
    nlohmann::json toJson() const;
    bool operator==(const AssignmentRow &) const = default;
};
