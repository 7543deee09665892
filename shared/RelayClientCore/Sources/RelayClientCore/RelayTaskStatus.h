#pragma once

#include <QList>
#include <QString>

#include <optional>

enum class RelayTaskStatus {
    New,
    InProgress,
    WorkerDone,
    Verified,
    NeedsFix,
};

QString wireValue(RelayTaskStatus value);
QString label(RelayTaskStatus value);
// Exactly one of the wire values (case-sensitive), else nothing.
std::optional<RelayTaskStatus> relayTaskStatusFromWire(const QString &text);
// Any other text reads as RelayTaskStatus::New.
RelayTaskStatus relayTaskStatusLenient(const QString &text);
QList<RelayTaskStatus> allRelayTaskStatuses();
