#pragma once

#include "ComponentState.h"

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <optional>

// One detection of the toolchain's five components, coded under their names.
// "homebrew" stands for the package manager the installer uses.
struct DetectedComponents {
    ComponentState homebrew = ComponentState::willInstall;
    ComponentState tmux = ComponentState::willInstall;
    ComponentState starship = ComponentState::willInstall;
    ComponentState fish = ComponentState::willInstall;
    ComponentState ghostty = ComponentState::willInstall;

    nlohmann::json toJson() const;
    static std::optional<DetectedComponents> fromJson(const nlohmann::json &value, QString *error = nullptr);
    bool operator==(const DetectedComponents &) const = default;
};
