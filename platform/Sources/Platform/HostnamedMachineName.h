#pragma once

#include "MachineName.h"

#include <QDBusConnection>

// The pretty host name from systemd-hostnamed (org.freedesktop.hostname1,
// property "PrettyHostname") on the system bus, waited for at most 2 s. An
// empty name, no bus or no hostnamed give none.
class HostnamedMachineName final : public MachineName {
public:
    explicit HostnamedMachineName(QDBusConnection bus = QDBusConnection::systemBus());

    QCoro::Task<std::optional<QString>> prettyName() override;

private:
    QDBusConnection m_bus;
};
