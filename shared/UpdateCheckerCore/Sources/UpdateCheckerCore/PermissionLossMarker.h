#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// "permission-lost-on-update.json": the permissions an update lost, written
// by the daemon's tool as {"lost": ["<name>", ...]}. Other keys are ignored.
namespace PermissionLossMarker {

inline constexpr char fileName[] = "permission-lost-on-update.json";

QString path();
// The lost permissions; empty when the file is missing, unreadable or not
// such an object.
QStringList read();
QStringList decode(const QByteArray &bytes);

} // namespace PermissionLossMarker
