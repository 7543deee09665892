/*
 * Converts agent kinds to their raw strings and back, with rawValue() as the single table for both
 * directions.
 */
#include "AgentKind.h"

namespace AgentKinds {

QString rawValue(AgentKind kind)
{
    switch (kind) {
    case AgentKind::Claude: return QStringLiteral("claude");
    case AgentKind::Codex: return QStringLiteral("codex");
    case AgentKind::Gemini: return QStringLiteral("gemini");
    case AgentKind::Shell: return QStringLiteral("shell");
    case AgentKind::Unknown: break;
    }
    return QStringLiteral("unknown");
}

// Compares exactly, so "Claude" gives no value, while "unknown" gives AgentKind::Unknown. A new
// kind must also join this list to be found.
std::optional<AgentKind> fromRaw(const QString &raw)
{
    for (const AgentKind kind : {AgentKind::Claude, AgentKind::Codex, AgentKind::Gemini, AgentKind::Shell, AgentKind::Unknown})
        if (rawValue(kind) == raw)
            return kind;
    return std::nullopt;
}

} // namespace AgentKinds
