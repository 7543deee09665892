#include "RelayTaskStatus.h"

#include <array>

namespace {
struct Entry {
    RelayTaskStatus value;
    const char *wire;
    const char *label;
};
constexpr std::array<Entry, 5> kEntries{{
    {RelayTaskStatus::New, "new", "New"},
    {RelayTaskStatus::InProgress, "in_progress", "In Progress"},
    {RelayTaskStatus::WorkerDone, "worker_done", "Worker Done"},
    {RelayTaskStatus::Verified, "verified", "Verified"},
    {RelayTaskStatus::NeedsFix, "needs_fix", "Needs Fix"},
}};
}  // namespace

QString wireValue(RelayTaskStatus value)
{
    for (const auto &e : kEntries)
        if (e.value == value)
            return QString::fromLatin1(e.wire);
    return {};
}

QString label(RelayTaskStatus value)
{
    for (const auto &e : kEntries)
        if (e.value == value)
            return QString::fromLatin1(e.label);
    return {};
}

std::optional<RelayTaskStatus> relayTaskStatusFromWire(const QString &text)
{
    for (const auto &e : kEntries)
        if (text == QLatin1String(e.wire))
            return e.value;
    return std::nullopt;
}

RelayTaskStatus relayTaskStatusLenient(const QString &text)
{
    return relayTaskStatusFromWire(text).value_or(RelayTaskStatus::New);
}

QList<RelayTaskStatus> allRelayTaskStatuses()
{
    QList<RelayTaskStatus> out;
    for (const auto &e : kEntries)
        out.append(e.value);
    return out;
}
