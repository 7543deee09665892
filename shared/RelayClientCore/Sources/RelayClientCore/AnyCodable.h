#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

// A JSON value of any kind (tool inputs): a boolean, a 64-bit integer, a
// double, a text, a map, an array or null. Encodes back to the same kind.
class AnyCodable {
public:
    enum class Kind { Null, Bool, Int, Double, Text, Map, Array };

    AnyCodable() = default;
    // Integers outside the 64-bit signed range read as doubles. Throws
    // JsonNestingError for arrays and objects nested deeper than
    // JsonNestingError::maxDepth; nothing else fails.
    static AnyCodable fromJson(const nlohmann::json &value);
    nlohmann::json toJson() const;

    Kind kind() const;
    std::optional<bool> toBool() const;
    std::optional<int64_t> toInt() const;
    std::optional<double> toDouble() const;
    std::optional<QString> toText() const;
    std::optional<QMap<QString, AnyCodable>> toMap() const;
    std::optional<QList<AnyCodable>> toArray() const;

    bool operator==(const AnyCodable &other) const;

private:
    const nlohmann::json &value() const;  // JSON null when empty

    std::shared_ptr<const nlohmann::json> m_value;  // never changed once set, so copies share it
};
