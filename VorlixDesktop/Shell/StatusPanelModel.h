#pragma once

#include "StatusDecision.h"
#include "StatusPanelQuitFlow.h"
#include "WindowLaunchSettings.h"

#include <Account/AccountSession.h>
#include <Account/RelaySettings.h>
#include <Foundation/CrashReportingSettings.h>
#include <Maintenance/UpdateChecker.h>
#include <Maintenance/UpdateInstaller.h>
#include <Routing/AgentPermissionManager.h>
#include <Setup/EnvProvisionerManager.h>
#include <Setup/TmuxSetupManager.h>
#include <Supervision/StatusPoller.h>
#include <TaskBoard/ActivityRecordingSettings.h>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class SurfaceNavigator;
class UrlOpener;

// Everything the status panel shows and does: the stores it reads (handed
// over by the app), the build facts of its header, and the decisions over
// the stores' state as typed properties (the status, which recovery sections
// and rows show, the relay's latency line), plus the actions that open the
// main window, the browser or the file manager.
class StatusPanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app owns the status panel's model.")
    Q_PROPERTY(StatusPoller *poller READ poller CONSTANT)
    Q_PROPERTY(RelaySettings *relaySettings READ relaySettings CONSTANT)
    Q_PROPERTY(UpdateChecker *updateChecker READ updateChecker CONSTANT)
    Q_PROPERTY(UpdateInstaller *installer READ installer CONSTANT)
    Q_PROPERTY(TmuxSetupManager *tmuxSetup READ tmuxSetup CONSTANT)
    Q_PROPERTY(AgentPermissionManager *agentPermissions READ agentPermissions CONSTANT)
    Q_PROPERTY(EnvProvisionerManager *envProvisioner READ envProvisioner CONSTANT)
    Q_PROPERTY(CrashReportingSettings *crashReporting READ crashReporting CONSTANT)
    Q_PROPERTY(ActivityRecordingSettings *activityRecording READ activityRecording CONSTANT)
    Q_PROPERTY(WindowLaunchSettings *windowLaunchSettings READ windowLaunchSettings CONSTANT)
    Q_PROPERTY(AccountSession *accountSession READ accountSession CONSTANT)
    Q_PROPERTY(StatusPanelQuitFlow *quitFlow READ quitFlow CONSTANT)

    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString versionLabel READ versionLabel CONSTANT)
    Q_PROPERTY(bool isLocalBuild READ isLocalBuild CONSTANT)
    // A copy a package manager installed (under /usr or /opt) is updated there.
    Q_PROPERTY(bool updatesThroughPackageManager READ updatesThroughPackageManager CONSTANT)
    Q_PROPERTY(QString buildSHA READ buildSHA CONSTANT)
    Q_PROPERTY(QString buildTime READ buildTime CONSTANT)
    Q_PROPERTY(QString formattedBuildTime READ formattedBuildTimeText CONSTANT)
    // Where the app is installed ("~/Applications/VorlixDesktop.AppImage").
    Q_PROPERTY(QString installedAppPath READ installedAppPath CONSTANT)

    Q_PROPERTY(StatusDecision status READ status NOTIFY changed)
    Q_PROPERTY(bool preflightBlocked READ preflightBlocked NOTIFY changed)
    Q_PROPERTY(bool showsPid READ showsPid NOTIFY changed)
    Q_PROPERTY(bool showsPreflightBusy READ showsPreflightBusy NOTIFY changed)
    Q_PROPERTY(bool showsPhoneBadge READ showsPhoneBadge NOTIFY changed)
    Q_PROPERTY(bool showsProvisionFailure READ showsProvisionFailure NOTIFY changed)
    Q_PROPERTY(QString provisionFailureTitleKey READ provisionFailureTitleKey NOTIFY changed)
    // The key of the failure's reason ("" when none is on record).
    Q_PROPERTY(QString provisionFailureReasonKey READ provisionFailureReasonKey NOTIFY changed)
    Q_PROPERTY(bool showsRollbackPin READ showsRollbackPin NOTIFY changed)
    Q_PROPERTY(bool showsIdentityMigration READ showsIdentityMigration NOTIFY changed)
    Q_PROPERTY(bool showsPermissionLoss READ showsPermissionLoss NOTIFY changed)
    Q_PROPERTY(bool showsFdaNeeded READ showsFdaNeeded NOTIFY changed)
    Q_PROPERTY(bool showsDaemonControls READ showsDaemonControls NOTIFY changed)
    Q_PROPERTY(bool showsStartRow READ showsStartRow NOTIFY changed)
    Q_PROPERTY(bool showsTmuxRows READ showsTmuxRows NOTIFY changed)
    Q_PROPERTY(bool showsGetAgentRow READ showsGetAgentRow NOTIFY changed)
    Q_PROPERTY(QString pairingRowTitleKey READ pairingRowTitleKey NOTIFY changed)
    Q_PROPERTY(bool showsUpdateSection READ showsUpdateSection NOTIFY changed)
    // The relay row's second line, in the user's language.
    Q_PROPERTY(QString latencyText READ latencyText NOTIFY changed)
    // Without a tray the main window offers the panel (its rail entry).
    Q_PROPERTY(bool offeredInMainWindow READ offeredInMainWindow NOTIFY offeredInMainWindowChanged)

public:
    struct Stores {
        StatusPoller &poller;
        RelaySettings &relaySettings;
        UpdateChecker &updateChecker;
        UpdateInstaller &installer;
        TmuxSetupManager &tmuxSetup;
        AgentPermissionManager &agentPermissions;
        EnvProvisionerManager &envProvisioner;
        CrashReportingSettings &crashReporting;
        ActivityRecordingSettings &activityRecording;
        WindowLaunchSettings &windowLaunchSettings;
        AccountSession &accountSession;
        StatusPanelQuitFlow &quitFlow;
        SurfaceNavigator &navigator;
        UrlOpener &urlOpener;
    };

    static constexpr const char *permissionOnboardingSeenKey = "com.quindarvel.vorlix-status.permissionOnboardingSeen";

    explicit StatusPanelModel(const Stores &stores, QObject *parent = nullptr);

    StatusPoller *poller() const { return &m_stores.poller; }
    RelaySettings *relaySettings() const { return &m_stores.relaySettings; }
    UpdateChecker *updateChecker() const { return &m_stores.updateChecker; }
    UpdateInstaller *installer() const { return &m_stores.installer; }
    TmuxSetupManager *tmuxSetup() const { return &m_stores.tmuxSetup; }
    AgentPermissionManager *agentPermissions() const { return &m_stores.agentPermissions; }
    EnvProvisionerManager *envProvisioner() const { return &m_stores.envProvisioner; }
    CrashReportingSettings *crashReporting() const { return &m_stores.crashReporting; }
    ActivityRecordingSettings *activityRecording() const { return &m_stores.activityRecording; }
    WindowLaunchSettings *windowLaunchSettings() const { return &m_stores.windowLaunchSettings; }
    AccountSession *accountSession() const { return &m_stores.accountSession; }
    StatusPanelQuitFlow *quitFlow() const { return &m_stores.quitFlow; }

    QString version() const;
    QString versionLabel() const;
    bool isLocalBuild() const;
    bool updatesThroughPackageManager() const;
    QString buildSHA() const;
    QString buildTime() const;
    QString formattedBuildTimeText() const { return formattedBuildTime(buildTime()); }
    QString installedAppPath() const;
    // Four digits HHMM become HH:MM; anything else comes back unchanged.
    static QString formattedBuildTime(const QString &buildTime);

    StatusDecision status() const;
    bool preflightBlocked() const;
    bool showsPid() const;
    bool showsPreflightBusy() const;
    bool showsPhoneBadge() const;
    bool showsProvisionFailure() const;
    QString provisionFailureTitleKey() const;
    QString provisionFailureReasonKey() const;
    bool showsRollbackPin() const;
    bool showsIdentityMigration() const;
    bool showsPermissionLoss() const;
    bool showsFdaNeeded() const;
    // Restart, Stop and Live Terminal: a fresh status of a running daemon.
    bool showsDaemonControls() const;
    bool showsStartRow() const;
    bool showsTmuxRows() const;
    bool showsGetAgentRow() const;
    QString pairingRowTitleKey() const;
    bool showsUpdateSection() const;
    QString latencyText() const;

    bool offeredInMainWindow() const { return m_offeredInMainWindow; }
    void setOfferedInMainWindow(bool offered);
    // Asks the main window to open the panel (when it offers it).
    Q_INVOKABLE void openInMainWindow();

    // The quit row's title, "Quit Vorlix Desktop" in English.
    Q_INVOKABLE QString quitTitle() const;
    // Each time the panel is shown: the first-run guidance, the account check
    // and a fresh poll, with the status shown as checking until it is applied.
    Q_INVOKABLE void shown();
    // The panel's hook on the pairing checklist: once pairing asks for it, the
    // Setup surface shows it and the request is cleared.
    Q_INVOKABLE void openPairChecklistIfAsked();
    // Shows the main window on a surface and brings the app forward.
    Q_INVOKABLE void showSurface(const QString &surfaceID);
    // http(s) addresses only, in the desktop's browser.
    Q_INVOKABLE bool openWebPage(const QString &url);
    Q_INVOKABLE void openDownloadPage();
    Q_INVOKABLE void openAgentSetupPage();
    Q_INVOKABLE void openHelpPage();
    // Shows the daemon's executable in the desktop's file manager.
    Q_INVOKABLE void revealDaemonBinary();
    Q_INVOKABLE void copyText(const QString &text);
    // The first time the panel is ever shown: the Setup surface, 0.6 s later.
    void openPermissionsGuidanceIfNeeded();
    // Shows the file selected in the desktop's file manager (its folder when
    // the file manager cannot be asked).
    static void revealInFileManager(const QString &path);

Q_SIGNALS:
    void changed();
    void offeredInMainWindowChanged();
    void mainWindowPanelRequested();

private:
    StatusDecision::Flags flags() const;

    Stores m_stores;
    bool m_offeredInMainWindow = false;
};
