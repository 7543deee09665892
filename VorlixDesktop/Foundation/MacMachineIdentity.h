#pragma once

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// This machine's stable identifier, in hardware-UUID form
// ("XXXXXXXX-XXXX-4XXX-YXXX-XXXXXXXXXXXX"). It is an app-specific hash of
// /etc/machine-id, so the raw machine id never leaves the machine, and it is
// the same text on every run.
namespace MacMachineIdentity {

using Reader = std::function<std::optional<QString>()>;

// Runs the reader once off the calling thread; nothing is cached.
QCoro::Task<std::optional<QString>> current(Reader reader = {});

// Reads /etc/machine-id (or /var/lib/dbus/machine-id) on the calling thread.
std::optional<QString> currentBlocking();
// The identifier for a machine-id file's text; none unless it holds 32 hex digits.
std::optional<QString> identifierFromMachineId(const QByteArray &machineIdText);

} // namespace MacMachineIdentity
