#pragma once

#include <nlohmann/json.hpp>

#include <QString>

// Text of a JSON value: strings unquoted, anything else as compact JSON.
inline QString jsonText(const nlohmann::json &value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
}
