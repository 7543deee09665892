#pragma once

#include <Account/AccountPages.h>
#include <Account/AccountSession.h>
#include <Account/ActiveMachineStore.h>
#include <Account/DesktopUrlOpener.h>
#include <UiKit/RelayErrorRemedies.h>
#include <Account/RelaySettings.h>
#include <Devices/DeviceApprovalStore.h>
#include <Foundation/CrashReportingSettings.h>
#include <Inbox/InboxPages.h>
#include <LocalServers/LocalServersPages.h>
#include <Maintenance/StorageManager.h>
#include <Maintenance/UpdateChecker.h>
#include <NativeTerminals/FloatingTerminalPanelManager.h>
#include <NativeTerminals/QuickEmulatorPanel.h>
#include <NativeTerminals/QuickFloatingPanel.h>
#include <NativeTerminals/TerminalEmulatorPanelManager.h>
#include <Panes/PaneTypedLines.h>
#include <Panes/TerminalFocusBus.h>
#include <Panes/TerminalViewerModel.h>
#include <Maintenance/UninstallManager.h>
#include <Maintenance/UpdateInstaller.h>
#include <Platform/DBusInputMethodSource.h>
#include <Platform/FileOpener.h>
#include <Platform/FileRevealer.h>
#include <Platform/DBusSessionLock.h>
#include <Platform/NotificationCenter.h>
#include <Platform/ProcessRunner.h>
#include <Routing/AgentPermissionManager.h>
#include <Platform/PackageKitSessionInstaller.h>
#include <Routing/RoutingPages.h>
#include <Settings/AppearanceSettings.h>
#include <Settings/MacTerminalWallpaperSettings.h>
#include <Settings/VersionCard.h>
#include <Setup/EnvProvisionerManager.h>
#include <Setup/LiveTmuxSourceSettings.h>
#include <Setup/PairQRTokenCache.h>
#include <Setup/SetupChecklistStore.h>
#include <Setup/PairingSetupStore.h>
#include <Setup/TmuxSetupManager.h>
#include <Shell/AccountSignOut.h>
#include <Shell/FirstLaunchChoice.h>
#include <Shell/FirstLaunchPresentationCoordinator.h>
#include <Shell/LaunchAtLoginSettings.h>
#include <Shell/MainWindowController.h>
#include <Shell/MainWindowForegroundTracker.h>
#include <Shell/MainWindowRouter.h>
#include <Shell/StatusPanelModel.h>
#include <Shell/StatusPanelQuitFlow.h>
#include <Shell/SurfaceNavigator.h>
#include <Shell/VorlixTerminalCommands.h>
#include <Shell/WindowActivationPolicy.h>
#include <Shell/WindowLaunchSettings.h>
#include <Supervision/AccountRegistration.h>
#include <Supervision/AgentSetup.h>
#include <Supervision/DaemonPairing.h>
#include <Supervision/DaemonProvisioning.h>
#include <Supervision/DaemonStatusCycle.h>
#include <Supervision/DaemonTool.h>
#include <Supervision/RelayHealth.h>
#include <Supervision/StatusPoller.h>
#include <Supervision/UpdateMarkers.h>
#include <TaskBoard/ActivityRecordingSettings.h>
#include <TaskBoard/TaskBoardPages.h>
#include <Teams/CrewControlManager.h>
#include <TerminalViewer/ImageAttachmentController.h>
#include <TerminalViewer/LocalHostName.h>
#include <TerminalViewer/LiveTerminalSurfaceMaker.h>
#include <TerminalViewer/TerminalViewerWindowStore.h>
#include <UiKit/ActionableFailureResolver.h>

#include <ControlPlaneCore/ControlPlaneClient.h>
#include <LiveTerminalCore/TerminalOpenSelection.h>

#include <QObject>
#include <QVariantMap>

#include <memory>
#include <optional>

class QQmlEngine;

// The app's composition root: builds every store once, in dependency order,
// hands each its collaborators, connects the reactions that cross areas
// (typed signals, all here), and hands the stores to QML. Nothing else in the
// app makes a store or reaches one through a global. The one process-wide
// setting is the language, as Qt's translator is: texts are read through
// LanguageManager::text and a switch followed through LanguageManager::follow.
//
// Adding a store: declare it below after what it needs, construct it in the
// constructor's list, connect its cross-area signals in connectReactions(),
// and, when QML reads it as a singleton, provide it in provideTo().
class AppContext : public QObject {
    Q_OBJECT
public:
    struct Options {
        // Automatic: the supervisor starts its timers and work in start().
        StatusPoller::Startup startup = StatusPoller::Startup::Automatic;
        // Replace the system's process runner or browser (tests).
        ProcessRunner *processRunner = nullptr;
        UrlOpener *urlOpener = nullptr;
        // Replace the daemon's tool (tests pass a fake of it).
        DaemonTool *daemonTool = nullptr;
        // Replace the random source that picks which pane opens are sampled
        // for their latency (the system's generator when empty).
        TerminalOpenSelection::RandomSource openSampleRandom = {};
        // Replace how files the user opens are handed to the desktop (tests).
        FileOpener *fileOpener = nullptr;
        FileRevealer *fileRevealer = nullptr;
        // Replace the app's preferences (tests).
        UserDefaults *defaults = nullptr;
        // Replace how the Inbox follows the relay's changes (tests).
        std::optional<InboxLiveUpdates::Options> inboxLive = std::nullopt;
        // Replace the session's package installer (tests).
        PackageInstaller *packageInstaller = nullptr;
        // Replace the skills page's pauses (tests).
        std::optional<SkillsStore::Timing> skillsTiming = std::nullopt;
    };

    explicit AppContext(Options options, QObject *parent = nullptr);
    AppContext() : AppContext(Options{}) {}
    ~AppContext() override;

    // Every store QML reads as a singleton, for this engine; the native
    // panels' windows are made in it too (the last engine given), so it must
    // outlive the panels (this context).
    void provideTo(QQmlEngine &engine);
    // Starts the supervisor (its timers, provisioning and relay health).
    void start();
    // The stores the main window's content is made with.
    QVariantMap mainWindowStores();

private:
    SystemProcessRunner m_systemProcessRunner;
    DesktopUrlOpener m_desktopUrlOpener;

public:
    ProcessRunner &processRunner;
    UrlOpener &urlOpener;
    FileOpener &fileOpener;
    FileRevealer &fileRevealer;
    // The preferences every store reads and writes.
    UserDefaults &defaults;

private:
    DaemonTool m_systemDaemonTool;
    PackageKitSessionInstaller m_packageKit;

public:

    // Account, relay endpoint and machines.
    RelaySettings relaySettings;
    ActiveMachineStore activeMachine;
    AccountSession accountSession;
    AccountPages accountPages;
    // This computer's name, for the pane header's machine switcher.
    LocalHostName localHostName;
    RelayErrorRemedies relayErrorRemedies;
    // The Inbox page's store, made per page on the relay of the moment.
    InboxPages inboxPages;
    // The Local Servers page's model and store, made per page on the relay of the moment.
    LocalServersPages localServersPages;
    // The failure rows' wording and remedies, from the relay error rules.
    ActionableFailureResolver failureResolver;

    // Daemon supervision.
    DaemonTool &daemonTool;
    DaemonStatusCycle daemonStatus;
    DaemonProvisioning provisioning;
    RelayHealth relayHealth;
    DaemonPairing pairing;
    AccountRegistration registration;
    UpdateMarkers updateMarkers;
    AgentSetup agentSetup;
    StatusPoller poller;

    // Settings, updates, the home folder's storage and the uninstall.
    CrashReportingSettings crashReporting;
    ActivityRecordingSettings activityRecording;
    UpdateChecker updateChecker;
    UpdateInstaller updateInstaller;
    // What the home folder holds and its clean-ups, for the settings' storage tab.
    StorageManager storage;
    UninstallManager uninstaller;
    AgentPermissionManager agentPermissions;

    // Setup: the tmux installation, the toolchain installer, the pairing
    // code of the moment, and the two setup pages' stores. (The tmux server
    // the daemon mirrors is `tmuxSource`, below.)
    PackageInstaller &packageInstaller;
    TmuxSetupManager tmuxSetup;
    EnvProvisionerManager envProvisioner;
    PairQRTokenCache qrTokens;
    SetupChecklistStore setupChecklist;
    PairingSetupStore pairingSetup;

    // Agent routing and tooling: the routing pages' and skills page's stores,
    // made per page.
    RoutingPages routingPages;

    // The shell.
    WindowActivationPolicy activation;
    MainWindowRouter router;
    MainWindowController mainWindow;
    MainWindowForegroundTracker foregroundTracker;
    WindowLaunchSettings windowLaunchSettings;
    LaunchAtLoginSettings launchAtLogin;
    // The first start's question before the agents' settings and the login item change.
    FirstLaunchChoice firstLaunchChoice;
    SurfaceNavigator navigator;
    FirstLaunchPresentationCoordinator firstLaunch;
    AccountSignOut accountSignOut;
    StatusPanelQuitFlow quitFlow;
    StatusPanelModel statusPanel;

    // Pairing and device approval: this computer as an approver of the
    // account, announcing requests through the desktop's notifications (none
    // in an isolated instance) and asking the session's lock before a
    // notification's Approve goes on.
    std::unique_ptr<NotificationCenter> notifications;
    DBusSessionLock sessionLock;
    DeviceApprovalStore deviceApprovals;

    // The Live Terminal surface: its viewer model and image attachments,
    // each with its own daemon client, for the whole run; the channel other
    // pages ask it to show a pane through.
    TerminalFocusBus focusBus;
    // The last pane the user opened, for the open-latency sample of its live terminal.
    TerminalOpenSelection openSelection;
    // What the app's terminals typed into each pane, read by every awaiting
    // card (the surface's and each floating panel's) before it sends an option.
    const std::shared_ptr<PaneTypedLines> typedLines = std::make_shared<PaneTypedLines>();
    ControlPlaneClient imageClient;
    TerminalViewerModel liveTerminalModel;
    ImageAttachmentController liveTerminalImages;
    TerminalViewerWindowStore liveTerminal;
    // Whether the keyboard types through an input method, for every live terminal.
    DBusInputMethodSource inputMethods;
    // The live terminal of the pane the surface shows, made per pane.
    LiveTerminalSurfaceMaker liveTerminalSurfaces;

    // Native terminals: New Terminal (the tray menu, Ctrl+Shift+T) opens a
    // shell in an emulator panel; the floating single-pane panels mirror one
    // pane each (the task board's cards open them). Each manager has a daemon
    // client of its own.
    VorlixTerminalCommands terminalCommands;
    ControlPlaneClient emulatorClient;
    QuickEmulatorPanelFactory emulatorPanelFactory;
    TerminalEmulatorPanelManager emulatorPanels;
    ControlPlaneClient floatingClient;
    QuickFloatingPanelFactory floatingPanelFactory;
    FloatingTerminalPanelManager floatingPanels;

    // The task board and Activity pages: each page's store, and the way from
    // a task's card to its pane (the focus bus and the panels above).
    TaskBoardPages taskBoardPages;

    // Which tmux server the daemon mirrors, with its own daemon client.
    ControlPlaneClient tmuxSourceClient;
    LiveTmuxSourceSettings tmuxSource;

    // The Agent Team surface: the roster of the selected machine and its
    // commands (its own daemon client, this computer's tool and scripts, the
    // relay for another computer).
    CrewControlManager crewControl;

    // Settings and wallpaper: the one wallpaper model (its picture and
    // luminance reach every glass surface through the shared wallpaper), the
    // appearance page's stored settings and the settings page's version card.
    MacTerminalWallpaperSettings wallpaper;
    AppearanceSettings appearance;
    VersionCard versionCard;

private:
    MacRealTerminalSurfaceStore::Dependencies liveTerminalDependencies();
    TerminalEmulatorPanelManager::Dependencies emulatorDependencies();
    void connectReactions();
};
