/*
 * Maps a task status to the text key and tone that show it.
 */
#include "TaskStatusLook.h"

TaskStatusLook TaskStatusLook::of(RelayTaskStatus status)
{
    switch (status) {
    case RelayTaskStatus::InProgress:
        return {QStringLiteral("taskboard.status.in_progress"), Tone::Accent};
    case RelayTaskStatus::WorkerDone:
        return {QStringLiteral("taskboard.status.worker_done"), Tone::Reconnecting};
    case RelayTaskStatus::Verified:
        return {QStringLiteral("taskboard.status.verified"), Tone::Accent};
    case RelayTaskStatus::NeedsFix:
        return {QStringLiteral("taskboard.status.needs_fix"), Tone::Orange};
    // New shares the return below with any value outside the enum. Having no default label lets
    // the compiler warn when a status is added.
    case RelayTaskStatus::New:
        break;
    }
    return {QStringLiteral("taskboard.status.new"), Tone::Muted};
}
