#pragma once

#include "SystemAppearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

// Reads the colour scheme once from org.freedesktop.portal.Settings on the
// session bus, then follows its SettingChanged signal. Without a session bus
// or a portal the value stays absent.
class PortalSystemAppearance final : public SystemAppearance {
    Q_OBJECT
public:
    explicit PortalSystemAppearance(QDBusConnection bus = QDBusConnection::sessionBus(),
                                    QObject *parent = nullptr);

    std::optional<uint> colorScheme() const override { return m_value; }

    // Unwraps the portal's (possibly nested) variant into a colour scheme value.
    static std::optional<uint> schemeFromVariant(const QVariant &value);

private Q_SLOTS:
    void onSettingChanged(const QDBusMessage &message);

private:
    void apply(std::optional<uint> value);

    QDBusConnection m_bus;
    std::optional<uint> m_value;
};
