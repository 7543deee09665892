/*
 * Writes a component state as a one-key object and reads it back by that key alone.
 */
#include "ComponentState.h"

#include <nlohmann/json.hpp>

namespace ComponentStateCoding {

nlohmann::json toJson(ComponentState state)
{
    return nlohmann::json{{state == ComponentState::installed ? "installed" : "willInstall", nlohmann::json::object()}};
}

std::optional<ComponentState> fromJson(const nlohmann::json &value, QString *error)
{
    const auto fail = [error](const QString &text) -> std::optional<ComponentState> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    // The size is checked first because begin() on an empty object has no key to give; two keys
    // would leave the case ambiguous.
    if (!value.is_object() || value.size() != 1)
        return fail(QStringLiteral("Invalid number of keys found, expected one."));
    const std::string key = value.begin().key();
    // The value under the key is not looked at, so {"installed":5} also reads as installed.
    if (key == "installed")
        return ComponentState::installed;
    if (key == "willInstall")
        return ComponentState::willInstall;
    return fail(QStringLiteral("Unknown component state ") + QString::fromStdString(key));
}

} // namespace ComponentStateCoding
