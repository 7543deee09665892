#pragma once

#include <QList>
#include <QString>

#include <optional>

enum class RelayTaskType {
    Demand,
    Work,
};

QString wireValue(RelayTaskType value);
// Exactly one of the wire values (case-sensitive), else nothing.
std::optional<RelayTaskType> relayTaskTypeFromWire(const QString &text);
// Any other text reads as RelayTaskType::Work.
RelayTaskType relayTaskTypeLenient(const QString &text);
QList<RelayTaskType> allRelayTaskTypes();
