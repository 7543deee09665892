#pragma once

#include "MachineName.h"

#include <QDBusConnection>

// The names from systemd-hostnamed (org.freedesktop.hostname1, properties
// "PrettyHostname" and "Hostname") on the system bus, each waited for at most
// 2 s. An empty name, no bus or no hostnamed give none.
class HostnamedMachineName final : public MachineName {
public:
    explicit HostnamedMachineName(QDBusConnection bus = QDBusConnection::systemBus());

    QCoro::Task<std::optional<QString>> prettyName() override;
    QCoro::Task<std::optional<QString>> hostName() override;

private:
    QCoro::Task<std::optional<QString>> property(QString name);

    QDBusConnection m_bus;
};
