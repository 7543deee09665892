#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// The kind of program in a pane, as the roster shows it.
enum class PaneAgentKind { Claude, Codex, Cursor, Gemini, Agy, CodeBuddy, OpenCode, Shell, Unknown };

namespace PaneAgentKinds {

// Exact, case-sensitive raw values ("claude", "codebuddy", ...); none otherwise.
std::optional<PaneAgentKind> fromRaw(QStringView raw);
QString rawValue(PaneAgentKind kind);
// "Claude", "AGY", "CodeBuddy", ...; none for shell and unknown.
std::optional<QString> displayLabel(PaneAgentKind kind);

} // namespace PaneAgentKinds
