/*
 * Translates the two task types to and from their wire texts through one table; a caller can get
 * nothing for unknown text or have it read as Work.
 */
#include "RelayTaskType.h"

#include <WireCore/WireEnumTable.h>

namespace {
constexpr WireEnumTable<RelayTaskType, 2> kTaskTypes{{{
    {RelayTaskType::Demand, "demand", "Demand"},
    {RelayTaskType::Work, "work", "Work"},
}}};
}  // namespace

QString wireValue(RelayTaskType value)
{
    return kTaskTypes.wire(value);
}

std::optional<RelayTaskType> relayTaskTypeFromWire(const QString &text)
{
    return kTaskTypes.fromWire(text);
}

RelayTaskType relayTaskTypeLenient(const QString &text)
{
    return relayTaskTypeFromWire(text).value_or(RelayTaskType::Work);
}

QList<RelayTaskType> allRelayTaskTypes()
{
    return kTaskTypes.all();
}
