#pragma once

#include <QList>
#include <QString>

#include <optional>

enum class RoutingDifficulty {
    Light,
    Standard,
    Heavy,
};

QString wireValue(RoutingDifficulty value);
QString label(RoutingDifficulty value);
// Exactly one of the wire values (case-sensitive), else nothing.
std::optional<RoutingDifficulty> routingDifficultyFromWire(const QString &text);
// Any other text reads as RoutingDifficulty::Standard.
RoutingDifficulty routingDifficultyLenient(const QString &text);
QList<RoutingDifficulty> allRoutingDifficultys();
