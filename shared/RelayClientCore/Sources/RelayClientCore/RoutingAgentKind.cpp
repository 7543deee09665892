/*
 * Ties each known agent kind to its wire text and label in one table. There is no lenient reader,
 * since no kind serves as a fallback: unknown text gives nothing, and the caller decides what that
 * means.
 */
#include "RoutingAgentKind.h"

#include <WireCore/WireEnumTable.h>

namespace {
constexpr WireEnumTable<RoutingAgentKind, 6> kAgentKinds{{{
    {RoutingAgentKind::Claude, "claude", "Claude"},
    {RoutingAgentKind::Cursor, "cursor", "Cursor"},
    {RoutingAgentKind::Codex, "codex", "Codex"},
    {RoutingAgentKind::Agy, "agy", "AGY"},
    {RoutingAgentKind::Codebuddy, "codebuddy", "CodeBuddy"},
    {RoutingAgentKind::Opencode, "opencode", "OpenCode"},
}}};
}  // namespace

QString wireValue(RoutingAgentKind value)
{
    return kAgentKinds.wire(value);
}

QString label(RoutingAgentKind value)
{
    return kAgentKinds.label(value);
}

std::optional<RoutingAgentKind> routingAgentKindFromWire(const QString &text)
{
    return kAgentKinds.fromWire(text);
}

QList<RoutingAgentKind> allRoutingAgentKinds()
{
    return kAgentKinds.all();
}
