#pragma once

#include <QList>
#include <QString>

#include <optional>

enum class RelayTaskEventType {
    Created,
    StatusChange,
    Note,
    Dispatched,
};

QString wireValue(RelayTaskEventType value);
// Exactly one of the wire values (case-sensitive), else nothing.
std::optional<RelayTaskEventType> relayTaskEventTypeFromWire(const QString &text);
// Any other text reads as RelayTaskEventType::Note.
RelayTaskEventType relayTaskEventTypeLenient(const QString &text);
QList<RelayTaskEventType> allRelayTaskEventTypes();
