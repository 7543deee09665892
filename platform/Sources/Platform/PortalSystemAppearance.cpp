/*
 * Keeps the desktop's colour scheme value current from the portal's settings. The constructor
 * subscribes to changes, then sends one asynchronous read without waiting for it; the reply and
 * later signals both pass through schemeFromVariant() and end in apply(), which stores the value
 * and emits colorSchemeChanged() only when it differs.
 */
#include "PortalSystemAppearance.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

namespace {
const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString interface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
constexpr int readTimeoutMs = 2000;
} // namespace

PortalSystemAppearance::PortalSystemAppearance(QDBusConnection bus, QObject *parent)
    : SystemAppearance(parent), m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    // Subscribing before the read leaves no gap in which a change could go unseen.
    if (!m_bus.connect(service, path, interface, QStringLiteral("SettingChanged"), this,
                       SLOT(onSettingChanged(QDBusMessage))))
        qWarning("PortalSystemAppearance: cannot follow the portal's setting changes");

    QDBusMessage read = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Read"));
    read << appearanceNamespace << colorSchemeKey;
    // The watcher is this object's child and the connection's context is this object too, so a
    // reply after destruction calls nothing.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(read, readTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        if (reply.isError())
            return;
        apply(schemeFromVariant(reply.value().variant()));
    });
}

std::optional<uint> PortalSystemAppearance::schemeFromVariant(const QVariant &value)
{
    QVariant v = value;
    // Read wraps the value in one more variant than ReadOne; unwrap a bounded number of layers.
    for (int depth = 0; depth < 4 && v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>(); ++depth)
        v = v.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = v.toUInt(&ok);
    // Text that is no number and numbers above 2 count as unreadable: 3 gives nullopt, 0 gives 0.
    if (!ok || scheme > 2)
        return std::nullopt;
    return scheme;
}

void PortalSystemAppearance::onSettingChanged(const QDBusMessage &message)
{
    const QList<QVariant> args = message.arguments();
    if (args.size() != 3 || args.at(0).toString() != appearanceNamespace || args.at(1).toString() != colorSchemeKey)
        return;
    // A value this side cannot read keeps the last known one.
    if (const auto scheme = schemeFromVariant(args.at(2)))
        apply(scheme);
}

void PortalSystemAppearance::apply(std::optional<uint> value)
{
    // Absent and 0 differ here, so a first reading of 0 still counts as a change.
    if (value == m_value)
        return;
    m_value = value;
    Q_EMIT colorSchemeChanged();
}
