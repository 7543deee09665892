#pragma once

#include <QList>
#include <QString>

#include <optional>

enum class RoutingAgentKind {
    Claude,
    Cursor,
    Codex,
    Agy,
    Codebuddy,
    Opencode,
};

QString wireValue(RoutingAgentKind value);
QString label(RoutingAgentKind value);
// Exactly one of the wire values (case-sensitive), else nothing.
std::optional<RoutingAgentKind> routingAgentKindFromWire(const QString &text);
QList<RoutingAgentKind> allRoutingAgentKinds();
