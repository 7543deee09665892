/*
 * Ties each task status to its wire text and label in one table, so writing, reading and listing
 * all work from the same rows.
 */
#include "RelayTaskStatus.h"

#include <WireCore/WireEnumTable.h>

namespace {
// A new status needs a row here and a higher count.
constexpr WireEnumTable<RelayTaskStatus, 5> kTaskStatuses{{{
    {RelayTaskStatus::New, "new", "New"},
    {RelayTaskStatus::InProgress, "in_progress", "In Progress"},
    {RelayTaskStatus::WorkerDone, "worker_done", "Worker Done"},
    {RelayTaskStatus::Verified, "verified", "Verified"},
    {RelayTaskStatus::NeedsFix, "needs_fix", "Needs Fix"},
}}};
}  // namespace

QString wireValue(RelayTaskStatus value)
{
    return kTaskStatuses.wire(value);
}

QString label(RelayTaskStatus value)
{
    return kTaskStatuses.label(value);
}

std::optional<RelayTaskStatus> relayTaskStatusFromWire(const QString &text)
{
    return kTaskStatuses.fromWire(text);
}

RelayTaskStatus relayTaskStatusLenient(const QString &text)
{
    // Takes the strict result first, so "done", which is no wire value, ends as New.
    return relayTaskStatusFromWire(text).value_or(RelayTaskStatus::New);
}

QList<RelayTaskStatus> allRelayTaskStatuses()
{
    return kTaskStatuses.all();
}
