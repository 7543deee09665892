/*
 * Converts event types to and from their wire texts through one table, so both directions agree.
 * The lenient reader builds on the exact one and adds only the fallback.
 */
#include "RelayTaskEventType.h"

#include <WireCore/WireEnumTable.h>

namespace {
// A new event type needs a row here and a higher count in the template argument.
constexpr WireEnumTable<RelayTaskEventType, 4> kTaskEventTypes{{{
    {RelayTaskEventType::Created, "created", "Created"},
    {RelayTaskEventType::StatusChange, "status_change", "Status Change"},
    {RelayTaskEventType::Note, "note", "Note"},
    {RelayTaskEventType::Dispatched, "dispatched", "Dispatched"},
}}};
}  // namespace

QString wireValue(RelayTaskEventType value)
{
    return kTaskEventTypes.wire(value);
}

std::optional<RelayTaskEventType> relayTaskEventTypeFromWire(const QString &text)
{
    return kTaskEventTypes.fromWire(text);
}

RelayTaskEventType relayTaskEventTypeLenient(const QString &text)
{
    return relayTaskEventTypeFromWire(text).value_or(RelayTaskEventType::Note);
}

QList<RelayTaskEventType> allRelayTaskEventTypes()
{
    return kTaskEventTypes.all();
}
