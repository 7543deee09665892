#include "RoutingAgentKind.h"

#include <array>

namespace {
struct Entry {
    RoutingAgentKind value;
    const char *wire;
    const char *label;
};
constexpr std::array<Entry, 6> kEntries{{
    {RoutingAgentKind::Claude, "claude", "Claude"},
    {RoutingAgentKind::Cursor, "cursor", "Cursor"},
    {RoutingAgentKind::Codex, "codex", "Codex"},
    {RoutingAgentKind::Agy, "agy", "AGY"},
    {RoutingAgentKind::Codebuddy, "codebuddy", "CodeBuddy"},
    {RoutingAgentKind::Opencode, "opencode", "OpenCode"},
}};
}  // namespace

QString wireValue(RoutingAgentKind value)
{
    for (const auto &e : kEntries)
        if (e.value == value)
            return QString::fromLatin1(e.wire);
    return {};
}

QString label(RoutingAgentKind value)
{
    for (const auto &e : kEntries)
        if (e.value == value)
            return QString::fromLatin1(e.label);
    return {};
}

std::optional<RoutingAgentKind> routingAgentKindFromWire(const QString &text)
{
    for (const auto &e : kEntries)
        if (text == QLatin1String(e.wire))
            return e.value;
    return std::nullopt;
}

QList<RoutingAgentKind> allRoutingAgentKinds()
{
    QList<RoutingAgentKind> out;
    for (const auto &e : kEntries)
        out.append(e.value);
    return out;
}
