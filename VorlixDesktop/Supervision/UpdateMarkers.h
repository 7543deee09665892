#pragma once

#include <UpdateCheckerCore/FdaNeededMarker.h>

#include <Foundation/PublishedValue.h>

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The markers an update and the daemon leave for the user: the permissions an
// update took away, the daemon's Full-Disk-Access-needed marker with the
// user's dismissal, and the identity-migration flags kept in user defaults.
class UpdateMarkers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app owns its update markers.")
    Q_PROPERTY(QStringList permissionLostOnUpdate READ permissionLostOnUpdate NOTIFY permissionLostOnUpdateChanged)
    Q_PROPERTY(bool fdaNeeded READ hasFdaNeeded NOTIFY fdaNeededChanged)
    Q_PROPERTY(bool fdaNeededDismissed READ fdaNeededDismissed NOTIFY fdaNeededDismissedChanged)
    Q_PROPERTY(bool identityMigrationNeeded READ identityMigrationNeeded NOTIFY identityMigrationNeededChanged)
    Q_PROPERTY(bool identityMigrationDismissed READ identityMigrationDismissed WRITE setIdentityMigrationDismissed
                   NOTIFY identityMigrationDismissedChanged)
public:
    static constexpr const char *identityMigrationNeededKey =
        "com.quindarvel.vorlix-status.daemonIdentityMigrationNeeded";
    static constexpr const char *identityMigrationDismissedKey =
        "com.quindarvel.vorlix-status.daemonIdentityMigrationDismissed";

    explicit UpdateMarkers(QObject *parent = nullptr);

    QStringList permissionLostOnUpdate() const { return m_permissionLostOnUpdate; }
    std::optional<FdaNeededMarker> fdaNeeded() const { return m_fdaNeeded; }
    bool hasFdaNeeded() const { return m_fdaNeeded.has_value(); }
    bool fdaNeededDismissed() const { return m_fdaNeededDismissed; }
    std::optional<FdaNeededMarker> lastDismissedFdaMarker() const { return m_lastDismissedFdaMarker; }
    bool identityMigrationNeeded() const { return m_identityMigrationNeeded; }
    bool identityMigrationDismissed() const { return m_identityMigrationDismissed; }
    void setIdentityMigrationDismissed(bool dismissed);

    // Reads the markers again (each poll); a marker other than the dismissed
    // one is news again.
    void read();
    // The status panel's dismissal: the current marker counts as seen until another appears.
    Q_INVOKABLE void dismissFdaNeeded();
    // Loads the identity-migration flags from user defaults.
    void loadIdentityMigrationFlags();
    // The daemon's grants: Accessibility clears the migration flags, Full
    // Disk Access the marker. True when a published value changed.
    bool applyGrants(std::optional<bool> accessibility, std::optional<bool> fullDiskAccess);

Q_SIGNALS:
    void permissionLostOnUpdateChanged();
    void fdaNeededChanged();
    void fdaNeededDismissedChanged();
    void identityMigrationNeededChanged();
    void identityMigrationDismissedChanged();

private:
    template <typename T>
    bool publish(T &field, const T &value, void (UpdateMarkers::*changed)())
    {
        return publishChanged(this, field, value, changed);
    }

    QStringList m_permissionLostOnUpdate;
    std::optional<FdaNeededMarker> m_fdaNeeded;
    bool m_fdaNeededDismissed = false;
    std::optional<FdaNeededMarker> m_lastDismissedFdaMarker;
    bool m_identityMigrationNeeded = false;
    bool m_identityMigrationDismissed = false;
};
