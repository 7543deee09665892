#include "RelayTaskType.h"

#include <array>

namespace {
struct Entry {
    RelayTaskType value;
    const char *wire;
    const char *label;
};
constexpr std::array<Entry, 2> kEntries{{
    {RelayTaskType::Demand, "demand", "Demand"},
    {RelayTaskType::Work, "work", "Work"},
}};
}  // namespace

QString wireValue(RelayTaskType value)
{
    for (const auto &e : kEntries)
        if (e.value == value)
            return QString::fromLatin1(e.wire);
    return {};
}

std::optional<RelayTaskType> relayTaskTypeFromWire(const QString &text)
{
    for (const auto &e : kEntries)
        if (text == QLatin1String(e.wire))
            return e.value;
    return std::nullopt;
}

RelayTaskType relayTaskTypeLenient(const QString &text)
{
    return relayTaskTypeFromWire(text).value_or(RelayTaskType::Work);
}

QList<RelayTaskType> allRelayTaskTypes()
{
    QList<RelayTaskType> out;
    for (const auto &e : kEntries)
        out.append(e.value);
    return out;
}
