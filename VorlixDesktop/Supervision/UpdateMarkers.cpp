/*
 * Copies update and permission markers into published properties and drops them once the matching
 * grant arrives. read() refreshes the file-backed markers, while the migration flags come from
 * user defaults and are written back there when they change. The last dismissed marker is
 * remembered beside the dismissed flag, so that repeated reads do not bring back a notice the user
 * has closed.
 */
#include "UpdateMarkers.h"

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>
#include <UpdateCheckerCore/PermissionLossMarker.h>

UpdateMarkers::UpdateMarkers(QObject *parent) : QObject(parent) {}

void UpdateMarkers::read()
{
    publish(m_permissionLostOnUpdate, PermissionLossMarker::read(), &UpdateMarkers::permissionLostOnUpdateChanged);
    const std::optional<FdaNeededMarker> marker = FdaNeededMarker::read();
    publish(m_fdaNeeded, marker, &UpdateMarkers::fdaNeededChanged);
    // While the same marker is still there the flag is left alone. A different marker, or its
    // disappearance after a dismissal, resets it.
    if (marker != m_lastDismissedFdaMarker)
        publish(m_fdaNeededDismissed, false, &UpdateMarkers::fdaNeededDismissedChanged);
}

void UpdateMarkers::dismissFdaNeeded()
{
    m_lastDismissedFdaMarker = m_fdaNeeded;
    publish(m_fdaNeededDismissed, true, &UpdateMarkers::fdaNeededDismissedChanged);
}

void UpdateMarkers::loadIdentityMigrationFlags()
{
    // One signing key on Linux: nothing migrates an identity, so these read
    // false unless a stored value says otherwise.
    UserDefaults &defaults = DesktopIsolation::defaults();
    publish(m_identityMigrationNeeded, defaults.value(QLatin1String(identityMigrationNeededKey)).toBool(),
            &UpdateMarkers::identityMigrationNeededChanged);
    publish(m_identityMigrationDismissed, defaults.value(QLatin1String(identityMigrationDismissedKey)).toBool(),
            &UpdateMarkers::identityMigrationDismissedChanged);
}

// Only a grant known to be true clears anything; nullopt and false both leave the state as it is.
// Defaults are written only for flags that are currently set.
bool UpdateMarkers::applyGrants(std::optional<bool> accessibility, std::optional<bool> fullDiskAccess)
{
    bool changed = false;
    if (accessibility == std::optional<bool>(true)) {
        UserDefaults &defaults = DesktopIsolation::defaults();
        if (m_identityMigrationNeeded) {
            defaults.setValue(QLatin1String(identityMigrationNeededKey), false);
            changed |= publish(m_identityMigrationNeeded, false, &UpdateMarkers::identityMigrationNeededChanged);
        }
        if (m_identityMigrationDismissed) {
            defaults.setValue(QLatin1String(identityMigrationDismissedKey), false);
            changed |= publish(m_identityMigrationDismissed, false, &UpdateMarkers::identityMigrationDismissedChanged);
        }
    }
    if (fullDiskAccess == std::optional<bool>(true)) {
        changed |= publish(m_fdaNeeded, std::optional<FdaNeededMarker>(), &UpdateMarkers::fdaNeededChanged);
        changed |= publish(m_fdaNeededDismissed, false, &UpdateMarkers::fdaNeededDismissedChanged);
        // Forgetting the dismissed marker makes a later one count as new, even if it equals the
        // one dismissed before the grant.
        m_lastDismissedFdaMarker.reset();
    }
    return changed;
}

void UpdateMarkers::setIdentityMigrationDismissed(bool dismissed)
{
    DesktopIsolation::defaults().setValue(QLatin1String(identityMigrationDismissedKey), dismissed);
    publish(m_identityMigrationDismissed, dismissed, &UpdateMarkers::identityMigrationDismissedChanged);
}
