#pragma once

#include <QString>

#include <optional>

// The kinds an agent's avatar tells apart. A pane's agent kind maps onto
// them as the sidebar's rows say (PaneSidebarRules::avatarKind: cursor draws
// as codex; agy, codebuddy and opencode as unknown).
enum class AgentKind { Claude, Codex, Gemini, Shell, Unknown };

namespace AgentKinds {

// "claude", "codex", "gemini", "shell", "unknown".
QString rawValue(AgentKind kind);
std::optional<AgentKind> fromRaw(const QString &raw);

} // namespace AgentKinds
