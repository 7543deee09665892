/*
 * Ties the three difficulty levels to their wire texts and labels in one table, which serves
 * writing, strict and lenient reading, and listing.
 */
#include "RoutingDifficulty.h"

#include <WireCore/WireEnumTable.h>

namespace {
constexpr WireEnumTable<RoutingDifficulty, 3> kDifficulties{{{
    {RoutingDifficulty::Light, "light", "Light"},
    {RoutingDifficulty::Standard, "standard", "Standard"},
    {RoutingDifficulty::Heavy, "heavy", "Heavy"},
}}};
}  // namespace

QString wireValue(RoutingDifficulty value)
{
    return kDifficulties.wire(value);
}

QString label(RoutingDifficulty value)
{
    return kDifficulties.label(value);
}

std::optional<RoutingDifficulty> routingDifficultyFromWire(const QString &text)
{
    return kDifficulties.fromWire(text);
}

RoutingDifficulty routingDifficultyLenient(const QString &text)
{
    // Standard is also the default in RoutingAgentConfig, so a missing and an unknown difficulty
    // end up the same.
    return routingDifficultyFromWire(text).value_or(RoutingDifficulty::Standard);
}

QList<RoutingDifficulty> allRoutingDifficultys()
{
    return kDifficulties.all();
}
