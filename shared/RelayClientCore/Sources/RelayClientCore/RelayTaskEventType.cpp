#include "RelayTaskEventType.h"

#include <array>

namespace {
struct Entry {
    RelayTaskEventType value;
    const char *wire;
    const char *label;
};
constexpr std::array<Entry, 4> kEntries{{
    {RelayTaskEventType::Created, "created", "Created"},
    {RelayTaskEventType::StatusChange, "status_change", "Status Change"},
    {RelayTaskEventType::Note, "note", "Note"},
    {RelayTaskEventType::Dispatched, "dispatched", "Dispatched"},
}};
}  // namespace

QString wireValue(RelayTaskEventType value)
{
    for (const auto &e : kEntries)
        if (e.value == value)
            return QString::fromLatin1(e.wire);
    return {};
}

std::optional<RelayTaskEventType> relayTaskEventTypeFromWire(const QString &text)
{
    for (const auto &e : kEntries)
        if (text == QLatin1String(e.wire))
            return e.value;
    return std::nullopt;
}

RelayTaskEventType relayTaskEventTypeLenient(const QString &text)
{
    return relayTaskEventTypeFromWire(text).value_or(RelayTaskEventType::Note);
}

QList<RelayTaskEventType> allRelayTaskEventTypes()
{
    QList<RelayTaskEventType> out;
    for (const auto &e : kEntries)
        out.append(e.value);
    return out;
}
