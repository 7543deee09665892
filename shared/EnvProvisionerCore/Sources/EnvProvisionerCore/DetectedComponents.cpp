/*
 * Codes the five component states as one JSON object, leaving each single state to
 * ComponentStateCoding. Reading is all or nothing: the first missing or unreadable component ends
 * it, and no partial result is returned. Keys beyond the five are ignored.
 */
#include "DetectedComponents.h"

#include <nlohmann/json.hpp>

nlohmann::json DetectedComponents::toJson() const
{
    return nlohmann::json{{"homebrew", ComponentStateCoding::toJson(homebrew)},
                          {"tmux", ComponentStateCoding::toJson(tmux)},
                          {"starship", ComponentStateCoding::toJson(starship)},
                          {"fish", ComponentStateCoding::toJson(fish)},
                          {"ghostty", ComponentStateCoding::toJson(ghostty)}};
}

std::optional<DetectedComponents> DetectedComponents::fromJson(const nlohmann::json &value, QString *error)
{
    if (!value.is_object()) {
        if (error)
            *error = QStringLiteral("components: not an object");
        return std::nullopt;
    }
    DetectedComponents out;
    // Pairs each key with the member it fills. The order also decides which problem is reported
    // when there are several. A new component has to be added here and in toJson().
    const std::pair<const char *, ComponentState *> fields[] = {{"homebrew", &out.homebrew},
                                                                {"tmux", &out.tmux},
                                                                {"starship", &out.starship},
                                                                {"fish", &out.fish},
                                                                {"ghostty", &out.ghostty}};
    for (const auto &[key, field] : fields) {
        const auto it = value.find(key);
        if (it == value.end()) {
            if (error)
                *error = QStringLiteral("components: missing ") + QLatin1String(key);
            return std::nullopt;
        }
        // The error comes straight from the state's reader, so it does not say which component was
        // at fault.
        const std::optional<ComponentState> state = ComponentStateCoding::fromJson(*it, error);
        if (!state)
            return std::nullopt;
        *field = *state;
    }
    return out;
}
