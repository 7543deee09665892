#include "RoutingDifficulty.h"

#include <array>

namespace {
struct Entry {
    RoutingDifficulty value;
    const char *wire;
    const char *label;
};
constexpr std::array<Entry, 3> kEntries{{
    {RoutingDifficulty::Light, "light", "Light"},
    {RoutingDifficulty::Standard, "standard", "Standard"},
    {RoutingDifficulty::Heavy, "heavy", "Heavy"},
}};
}  // namespace

QString wireValue(RoutingDifficulty value)
{
    for (const auto &e : kEntries)
        if (e.value == value)
            return QString::fromLatin1(e.wire);
    return {};
}

QString label(RoutingDifficulty value)
{
    for (const auto &e : kEntries)
        if (e.value == value)
            return QString::fromLatin1(e.label);
    return {};
}

std::optional<RoutingDifficulty> routingDifficultyFromWire(const QString &text)
{
    for (const auto &e : kEntries)
        if (text == QLatin1String(e.wire))
            return e.value;
    return std::nullopt;
}

RoutingDifficulty routingDifficultyLenient(const QString &text)
{
    return routingDifficultyFromWire(text).value_or(RoutingDifficulty::Standard);
}

QList<RoutingDifficulty> allRoutingDifficultys()
{
    QList<RoutingDifficulty> out;
    for (const auto &e : kEntries)
        out.append(e.value);
    return out;
}
