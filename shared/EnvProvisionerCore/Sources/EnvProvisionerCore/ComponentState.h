#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <optional>

// Whether one component of the terminal toolchain was found on this computer.
// Coded as an object with exactly one key naming the case and an empty object
// as its value: {"installed":{}} or {"willInstall":{}}.
enum class ComponentState { installed, willInstall };

namespace ComponentStateCoding {

nlohmann::json toJson(ComponentState state);
// None, with `error` set, for anything but an object with one known key.
std::optional<ComponentState> fromJson(const nlohmann::json &value, QString *error = nullptr);

} // namespace ComponentStateCoding
