#pragma once


#include <WireCore/JsonReader.h>

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// An agent team as the daemon reports it.
struct CrewRow {
    QString crewId;
    QString project;
    QString managerPaneId;
    QString lifecycle;
    QString createdBy;
    double createdAt = 0;

    // Strict: a missing required field or any field of the wrong type fails.
    static std::optional<CrewRow> read(JsonReader &reader);
    static std::optional<CrewRow> fromJson(const nlohmann::json &value, QString *error = nullptr);
    nlohmann::json toJson() const;
    bool operator==(const CrewRow &) const = default;
};
