#pragma once

#include "ProvisionAlert.h"
#include "ProvisionWorkOutcome.h"

#include <DaemonProvisionCore/DaemonProvision.h>
#include <DaemonProvisionCore/SingleFlight.h>

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <memory>
#include <optional>

class DaemonStatusCycle;
class DaemonTool;
class SpawnedProcess;
class UrlOpener;

// The daemon's provisioning as the supervisor runs it: one pass at a time,
// the failure on record, the operator's rollback pin and the failure alert
// (up while the failure stands and the daemon is down, with a 1 s poll that
// lets a daemon that runs again take it down).
class DaemonProvisioning : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app owns its provisioning.")
    // The recorded failure by name ("" when none).
    Q_PROPERTY(QString failure READ failureName NOTIFY failureChanged)
    Q_PROPERTY(QString rollbackPinDigest READ rollbackPinDigestText NOTIFY rollbackPinDigestChanged)
    Q_PROPERTY(ProvisionAlert alert READ alert NOTIFY alertChanged)
public:
    DaemonProvisioning(DaemonTool &tool, DaemonStatusCycle &status, UrlOpener &urlOpener, QObject *parent = nullptr);
    ~DaemonProvisioning() override;

    std::optional<DaemonProvision::Failure> failure() const { return m_failure; }
    QString failureName() const;
    std::optional<QString> rollbackPinDigest() const { return m_rollbackPinDigest; }
    QString rollbackPinDigestText() const { return m_rollbackPinDigest.value_or(QString()); }
    const ProvisionAlert &alert() const { return m_alert; }
    bool isAlertMonitorActive() const { return m_alertMonitor.isActive(); }

    // One pass at a time process-wide; a caller arriving mid-pass gets that
    // pass's result. True when the daemon binary is usable.
    QCoro::Task<bool> provisionIfNeeded();
    // Applies a pass's result; false for a failure.
    bool applyOutcome(const ProvisionWorkOutcome &outcome);
    // Records a failure; one that is new and presentable gets its alert after
    // a fresh poll finds the daemon down.
    void recordFailure(DaemonProvision::Failure failure);
    // A daemon that runs again clears the failure and takes the alert down.
    bool recoverWhenRunning();
    void startAlertMonitor();
    // Takes the alert down.
    Q_INVOKABLE void dismissAlert();
    // The user's answer: 0 restarts the daemon, 1 opens the download page, 2 only closes.
    Q_INVOKABLE void respondToAlert(int button);
    // Drops the operator's pin; false (after an error) when it could not be removed.
    bool clearRollbackPin();
    // The install-service run a pass handed back (a forced reload waits for it).
    std::shared_ptr<SpawnedProcess> serviceInstall() const { return m_serviceInstall; }

    // The preference that remembers the user's yes to Vorlix's skills in
    // Claude Code until the daemon's tool has written them.
    static constexpr const char *skillsRequestedKey = "com.quindarvel.vorlix-status.skills.syncRequested";
    // The user's yes to the skills: the daemon's tool writes them (`skills
    // sync`, recorded in the install manifest) as soon as it is installed.
    void requestSkills();
    // An uninstall took them away: a request still waiting goes too.
    void forgetSkillsRequest();
    // The daemon's service follows the login item: with it, the systemd
    // user unit enabled at login (`daemon install-service --at-login`);
    // without it, no unit (`daemon remove-service`), the tool's supervisor.
    void followLoginItem(bool startsAtLogin);

    static QUrl downloadPageUrl();

Q_SIGNALS:
    void failureChanged();
    void rollbackPinDigestChanged();
    void alertChanged();
    // A presented failure whose fresh poll found the daemon down.
    void failureAlertRequested(const QString &titleKey, const QString &informativeText);
    // The alert's restart button.
    void restartRequested();
    void errorRaised(const QString &message);
    // A requested skills sync ended.
    void skillsSynced(bool succeeded);
    // A pass left the daemon's tool installed and usable.
    void provisioned();

private:
    QCoro::Task<bool> provisionOnce();
    QCoro::Task<> syncRequestedSkills();
    void showAlertIfStillCurrent(DaemonProvision::Failure failure);
    void setFailure(std::optional<DaemonProvision::Failure> failure);
    void setRollbackPinDigest(std::optional<QString> digest);
    void setAlert(const ProvisionAlert &alert);

    DaemonTool &m_tool;
    DaemonStatusCycle &m_status;
    UrlOpener &m_urlOpener;
    std::optional<DaemonProvision::Failure> m_failure;
    std::optional<QString> m_rollbackPinDigest;
    ProvisionAlert m_alert;
    QTimer m_alertMonitor;
    std::shared_ptr<SpawnedProcess> m_serviceInstall;
    bool m_skillsSyncing = false;
    // The login service last asked of the tool, while it is not so yet.
    std::optional<bool> m_loginItemFollowed;
};
