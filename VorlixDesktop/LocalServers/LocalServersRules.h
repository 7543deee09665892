#pragma once

#include "MachinePortsGroup.h"

#include <Account/MachinePickerItem.h>

#include <QList>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>

// The Local Servers page's decisions over plain values: the picker's rows,
// what the add bar accepts, and each port row's title, scope line and actions.
namespace LocalServersRules {

enum class RowKind { Pinned, Discovered };

struct RowActions {
    bool open = false;    // the port listens
    bool share = false;   // a discovered port, on any computer
    bool remove = false;  // a pinned port of this computer
    bool operator==(const RowActions &) const = default;
};

// One picker row per group, in order: this computer titled as such (online,
// its LAN address never shown), others by name with how they are reached.
QList<MachinePickerItem> pickerItems(const QList<MachinePortsGroup> &machines);

// The add bar's port: after trimming blanks other than line breaks, an
// optional sign and ASCII digits within the 64-bit range; no range of ports.
std::optional<int64_t> parsePort(const QString &text);
// The add bar's label: blanks other than line breaks trimmed.
QString trimmedField(const QString &text);

// "<port> · <label>" or "Port <port>" in the user's language.
QString portTitle(int64_t port, const QString &process);
// Where a listening port can be reached: only this computer for 127.0.0.0/8
// and ::1 (bracketed or not), every interface otherwise; "not running" when
// nothing listens.
QString scopeText(bool listening, const QString &bindAddr);
// Where a port of this computer is opened: the address it is bound to; for a
// socket bound to every IPv4 interface the IPv4 loopback, and "localhost"
// when the address says nothing more (every interface of either family, or
// none given).
QUrl localOpenURL(int64_t port, const QString &bindAddr);
RowActions actions(RowKind kind, bool machineIsLocal, bool listening);
// "<daemonId>:<port>": a row's action in flight.
QString rowKey(int64_t daemonId, int64_t port);

} // namespace LocalServersRules
