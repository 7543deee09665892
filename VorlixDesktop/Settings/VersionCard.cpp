/*
 * Reads the build's version details and the relay's current endpoint for QML on demand, storing
 * neither. The relay settings are held by reference and must outlive the card.
 */
#include "VersionCard.h"

#include <Account/RelaySettings.h>
#include <Foundation/AppVersionInfo.h>
#include <Foundation/QmlStores.h>

VersionCard::VersionCard(RelaySettings &relay, QObject *parent) : QObject(parent), m_relay(relay)
{
    // The host and the auto mark both come from the endpoint, so one signal refreshes both.
    connect(&m_relay, &RelaySettings::endpointChanged, this, &VersionCard::relayChanged);
}

VersionCard *VersionCard::create(QQmlEngine *engine, QJSEngine *) { return QmlStores::take<VersionCard>(engine); }

QString VersionCard::versionLabel() const { return AppVersionInfo::versionLabel(); }
QString VersionCard::buildMarker() const { return AppVersionInfo::buildMarker().value_or(QString()); }
bool VersionCard::hasBuildMarker() const { return AppVersionInfo::buildMarker().has_value(); }
bool VersionCard::showsLocalBadge() const { return AppVersionInfo::buildChannel() == QLatin1String("local"); }
QString VersionCard::relayHost() const { return m_relay.endpoint().host(); }
bool VersionCard::showsAutoMark() const { return !m_relay.endpoint().isCustom(); }

void VersionCard::click(int modifiers)
{
    // The modifiers are a bit set, so Alt with Shift also counts; a click without Alt does
    // nothing.
    if (modifiers & Qt::AltModifier)
        openCustomRelayDialog();
}

void VersionCard::openCustomRelayDialog() { Q_EMIT customRelayDialogRequested(); }
