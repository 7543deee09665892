/*
 * Mirrors small pieces of stored state into published properties: the permission-loss and
 * fdaNeeded markers, and two identity migration flags kept in the user defaults. Reading refreshes
 * the in-memory copies and signals the change, while the dismiss and clear methods update the
 * copies and, for the migration flags, the stored values. A separate background job queues the
 * daemon's crash reports.
 */
#include "StatusPoller.h"

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>
#include <Foundation/CrashReportManager.h>
#include <Foundation/CrashReportingPrivacy.h>
#include <UpdateCheckerCore/PermissionLossMarker.h>

#include <QFuture>
#include <QVariantMap>
#include <QtConcurrent/QtConcurrentRun>

QVariant StatusPoller::fdaNeededValue() const
{
    // No marker gives an invalid QVariant rather than an empty map, so a reader can test for
    // absence.
    if (!m_fdaNeeded)
        return {};
    return QVariantMap{{QStringLiteral("paneId"), m_fdaNeeded->paneId},
                       {QStringLiteral("path"), m_fdaNeeded->path},
                       {QStringLiteral("ts"), m_fdaNeeded->ts}};
}

void StatusPoller::readUpdateMarkers()
{
    publish(m_permissionLostOnUpdate, PermissionLossMarker::read(), &StatusPoller::permissionLostOnUpdateChanged);
    const std::optional<FdaNeededMarker> marker = FdaNeededMarker::read();
    publish(m_fdaNeeded, marker, &StatusPoller::fdaNeededChanged);
    // A marker other than the dismissed one is news again.
    if (marker != m_lastDismissedFdaMarker)
        publish(m_fdaNeededDismissed, false, &StatusPoller::fdaNeededDismissedChanged);
}

void StatusPoller::dismissFdaNeeded()
{
    // Remembers the marker on display instead of reading afresh, so one written since the last
    // read is not dismissed unseen. readUpdateMarkers() compares against this copy.
    m_lastDismissedFdaMarker = m_fdaNeeded;
    publish(m_fdaNeededDismissed, true, &StatusPoller::fdaNeededDismissedChanged);
}

void StatusPoller::loadIdentityMigrationFlags()
{
    // One signing key on Linux: nothing migrates an identity, so these read
    // false unless a stored value says otherwise.
    UserDefaults &defaults = DesktopIsolation::defaults();
    publish(m_daemonIdentityMigrationNeeded, defaults.value(QLatin1String(identityMigrationNeededKey)).toBool(),
            &StatusPoller::daemonIdentityMigrationNeededChanged);
    publish(m_daemonIdentityMigrationDismissed,
            defaults.value(QLatin1String(identityMigrationDismissedKey)).toBool(),
            &StatusPoller::daemonIdentityMigrationDismissedChanged);
}

void StatusPoller::clearIdentityMigrationFlags()
{
    UserDefaults &defaults = DesktopIsolation::defaults();
    // The in-memory flag decides whether the store is written, so loadIdentityMigrationFlags() has
    // to run first; a stored true that was not loaded would stay.
    if (m_daemonIdentityMigrationNeeded) {
        defaults.setValue(QLatin1String(identityMigrationNeededKey), false);
        publish(m_daemonIdentityMigrationNeeded, false, &StatusPoller::daemonIdentityMigrationNeededChanged);
    }
    if (m_daemonIdentityMigrationDismissed) {
        defaults.setValue(QLatin1String(identityMigrationDismissedKey), false);
        publish(m_daemonIdentityMigrationDismissed, false, &StatusPoller::daemonIdentityMigrationDismissedChanged);
    }
}

void StatusPoller::setDaemonIdentityMigrationDismissed(bool dismissed)
{
    // Stored as well as published, so the choice is there for the next
    // loadIdentityMigrationFlags().
    DesktopIsolation::defaults().setValue(QLatin1String(identityMigrationDismissedKey), dismissed);
    publish(m_daemonIdentityMigrationDismissed, dismissed, &StatusPoller::daemonIdentityMigrationDismissedChanged);
}

void StatusPoller::collectDaemonCrashReports()
{
    // File work: off the GUI thread.
    std::ignore = QtConcurrent::run([] {
        if (CrashReportingPrivacy::isEnabled())
            CrashReportManager::checkAndEnqueue(CrashReportManager::daemonProcessNames(),
                                                QStringLiteral("daemon-hard"),
                                                QLatin1String(CrashReportManager::lastDaemonCheckKey));
    });
}
