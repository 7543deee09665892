#include "AppContext.h"

#include <DesktopIsolationCore/VorlixIdentity.h>
#include <Foundation/MacMachineIdentity.h>
#include <MacReadinessCore/CrewDepsProbe.h>
#include <MacReadinessCore/MacReadinessProbe.h>
#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>
#include <Foundation/AppVersionInfo.h>
#include <Foundation/LanguageManager.h>
#include <Foundation/PreferencesSetAsideNotice.h>
#include <Foundation/QmlStores.h>
#include <Inbox/DesktopFileOpener.h>
#include <LiveTerminal/TerminalGridMemory.h>
#include <Platform/FreedesktopFileRevealer.h>
#include <Platform/FreedesktopNotificationCenter.h>
#include <Platform/HostnamedMachineName.h>
#include <RelayClientCore/RelayAuthTokenStore.h>
#include <Routing/AgentFilesHome.h>
#include <Settings/WallpaperImageProvider.h>
#include <Shell/AutostartLoginItemService.h>
#include <TrackedMutationCore/TrackedMutation.h>
#include <UiKit/SharedWallpaper.h>
#include <UiKit/WallpaperPreferences.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>
#include <QUrl>

namespace {

// "<short version>+<build>", each "unknown" when the build does not state it.
QString openSampleClientBuild()
{
    const auto orUnknown = [](const QString &value) { return value.isEmpty() ? QStringLiteral("unknown") : value; };
    return orUnknown(AppVersionInfo::version()) + QLatin1Char('+') + orUnknown(AppVersionInfo::build());
}

} // namespace

AppContext::AppContext(Options options, QObject *parent)
    : QObject(parent),
      processRunner(options.processRunner ? *options.processRunner : m_systemProcessRunner),
      urlOpener(options.urlOpener ? *options.urlOpener : m_desktopUrlOpener),
      fileOpener(options.fileOpener ? *options.fileOpener : DesktopFileOpener::shared()),
      fileRevealer(options.fileRevealer ? *options.fileRevealer : FreedesktopFileRevealer::shared()),
      defaults(options.defaults ? *options.defaults : DesktopIsolation::defaults()),
      m_systemDaemonTool(processRunner),
      relaySettings(defaults, nullptr),
      activeMachine(true, &defaults),
      accountSession(relaySettings, activeMachine),
      accountPages(relaySettings, accountSession, activeMachine, urlOpener),
      localHostName(std::make_shared<HostnamedMachineName>()),
      inboxPages({relaySettings, accountSession, fileOpener, fileRevealer, InboxDownloads(),
                  options.inboxLive.value_or(InboxLiveUpdates::Options())}),
      localServersPages({relaySettings, activeMachine, urlOpener, processRunner, defaults,
                         std::make_shared<HostnamedMachineName>()}),
      failureResolver(&relayErrorRemedies),
      daemonTool(options.daemonTool ? *options.daemonTool : m_systemDaemonTool),
      daemonStatus(daemonTool),
      provisioning(daemonTool, daemonStatus, urlOpener),
      relayHealth(relaySettings, accountSession),
      pairing(daemonTool, provisioning, daemonStatus, relaySettings, relayHealth),
      registration(pairing, relayHealth, relaySettings, accountSession),
      agentSetup(relayHealth),
      poller({daemonTool, daemonStatus, provisioning, relayHealth, pairing, registration, updateMarkers, agentSetup},
             options.startup),
      crashReporting(nullptr),
      activityRecording(nullptr),
      updateChecker(&relaySettings),
      updateInstaller(processRunner, nullptr),
      storage(processRunner, nullptr),
      uninstaller(processRunner, nullptr),
      agentPermissions({AgentFilesHome::base(), nullptr}),
      packageInstaller(options.packageInstaller ? *options.packageInstaller : m_packageKit),
      tmuxSetup(TmuxSetupManager::Dependencies::standard(processRunner, packageInstaller)),
      envProvisioner(processRunner, EnvProvisionerManager::Dependencies::standard()),
      setupChecklist({poller, accountSession, tmuxSetup}),
      pairingSetup({poller, accountSession, tmuxSetup, envProvisioner, urlOpener, qrTokens,
                   [this] { return relaySettings.baseURLString(); },
                   [] { return CrewDepsProbe::probe(CrewDepsProbe::realEnvironment(VorlixIdentity::resolveHome())); },
                   [] { return MacReadinessProbe::probe(DaemonTool::findTmuxBinary(std::nullopt).has_value()); },
                   [] { return MacMachineIdentity::current(); }}),
      routingPages({relaySettings, processRunner, fileOpener, fileRevealer, AgentFilesHome::base(),
                    options.skillsTiming.value_or(SkillsStore::Timing())}),
      activation([](bool) {}),
      router(nullptr),
      mainWindow(activation),
      foregroundTracker(nullptr),
      windowLaunchSettings(defaults),
      launchAtLogin(std::make_unique<AutostartLoginItemService>(LaunchAtLoginSettings::runningBundlePath()),
                    defaults,
                    QUrl::fromLocalFile(LaunchAtLoginSettings::runningBundlePath()).toString()),
      firstLaunchChoice(agentPermissions, launchAtLogin),
      navigator(activation, mainWindow, router),
      firstLaunch(accountSession),
      accountSignOut(accountSession, router),
      quitFlow(poller),
      statusPanel({poller, relaySettings, updateChecker, updateInstaller, tmuxSetup, agentPermissions, envProvisioner,
                   crashReporting, activityRecording, windowLaunchSettings, accountSession, quitFlow, navigator,
                   urlOpener}),
      notifications(DesktopIsolation::permits(DesktopIsolation::HostAction::systemNotification)
                        ? std::make_unique<FreedesktopNotificationCenter>()
                        : nullptr),
      deviceApprovals(relaySettings, notifications.get(), &sessionLock),
      openSelection(openSampleClientBuild(), options.openSampleRandom),
      imageClient(ControlPlaneClient::kStandardRequestTimeout),
      liveTerminalModel(std::make_unique<TerminalViewerParts>(TerminalViewerParts::Services{
                            std::make_shared<ControlPlaneClient>(ControlPlaneClient::kStandardRequestTimeout),
                            activeMachine, accountSession, relaySettings, LanguageManager::shared(),
                            defaults, nullptr, {}, typedLines}),
                        {}),
      liveTerminalImages(imageClient),
      liveTerminal(liveTerminalModel, liveTerminalImages, focusBus, defaults),
      liveTerminalSurfaces(liveTerminalDependencies()),
      terminalCommands(nullptr),
      emulatorClient(ControlPlaneClient::kStandardRequestTimeout),
      emulatorPanels(emulatorDependencies()),
      floatingClient(ControlPlaneClient::kStandardRequestTimeout),
      floatingPanelFactory(FloatingPanelServices{activeMachine, accountSession, relaySettings, LanguageManager::shared(),
                                                 defaults, urlOpener,
                                                 ControlPlaneClient::defaultSocketPath(),
                                                 ControlPlaneClient::environmentToken(), nullptr, typedLines}),
      floatingPanels(floatingClient, floatingPanelFactory),
      taskBoardPages(relaySettings, processRunner, accountSession),
      tmuxSourceClient(ControlPlaneClient::kStandardRequestTimeout),
      tmuxSource(tmuxSourceClient),
      crewControl(activeMachine,
                  CrewActions(std::make_shared<ControlPlaneClient>(ControlPlaneClient::kStandardRequestTimeout),
                              CrewCommandRunner(processRunner),
                              [this] {
                                  return RelayClient(relaySettings.endpoint().baseURL(),
                                                     RelayClient::Credential::keychain());
                              }),
                  [] { return RelayAuthTokenStore::read().has_value(); }),
      wallpaper(defaults),
      appearance(defaults),
      versionCard(relaySettings)
{
    // The install manifest's records name this build.
    TrackedMutation::setBundleFacts(AppVersionInfo::version(), AppVersionInfo::buildSHA());
    connectReactions();
    // A damaged preferences file set aside as it opened is told once.
    PreferencesSetAsideNotice::post(defaults, notifications.get());
}

AppContext::~AppContext()
{
    // The window's views go before the stores they read.
    mainWindow.discard();
    liveTerminalModel.stop();
}

namespace {

QCoro::Task<DaemonReadinessOutcome> ensureDaemonReady(QPointer<StatusPoller> supervisor)
{
    if (!supervisor)
        co_return DaemonReadinessOutcome::notRunning;
    co_return co_await supervisor->readiness().ensureReadyForLocalAttach();
}

} // namespace

MacRealTerminalSurfaceStore::Dependencies AppContext::liveTerminalDependencies()
{
    MacRealTerminalSurfaceStore::Dependencies deps;
    deps.environment = TerminalAttachEnvironment::standard(&relaySettings, &defaults,
                                                           &LanguageManager::shared());
    // A local attach first makes sure the daemon runs.
    QPointer<StatusPoller> supervisor(&poller);
    deps.environment.ensureDaemonRunning = [supervisor] { return ensureDaemonReady(supervisor); };
    // The pane the user opened decides whether its live terminal's first
    // attach is an explicit, measured open, and samples its latency.
    deps.environment.openSelection = &openSelection;
    // An attach uses the grid a page measured for its view's size, without measuring again (a new view's page may still load).
    deps.environment.gridMemory = std::make_shared<TerminalGridMemory>();
    deps.urlOpener = &urlOpener;
    deps.language = &LanguageManager::shared();
    deps.failures = &failureResolver;
    deps.wallpaper = WallpaperPreferences::shared();
    deps.viewOptions.input.inputMethods = &inputMethods;
    // Keys typed into a pane hold back an option any awaiting card on that
    // pane would send into the same line.
    deps.viewOptions.input.typed = [lines = typedLines](const QString &paneId, const QByteArray &bytes) {
        lines->noteTyped(paneId, bytes);
    };
    return deps;
}

TerminalEmulatorPanelManager::Dependencies AppContext::emulatorDependencies()
{
    TerminalEmulatorPanelManager::Dependencies deps;
    deps.control = &emulatorClient;
    deps.panels = &emulatorPanelFactory;
    deps.processes = &processRunner;
    deps.typed = [lines = typedLines](const QString &paneId, const QByteArray &bytes) {
        lines->noteTyped(paneId, bytes);
    };
    return deps;
}

void AppContext::connectReactions()
{
    // App → preferences: what is still waiting for the disk is written on
    // every way out, the app's quit (a termination signal's included) and the
    // session's end.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { defaults.writeWaitingNow(); });
    if (auto *gui = qobject_cast<QGuiApplication *>(qApp))
        connect(gui, &QGuiApplication::commitDataRequest, this, [this] { defaults.writeWaitingNow(); });
    // Maintenance → app: the relaunch after an update waits for this process to end.
    connect(&updateInstaller, &UpdateInstaller::quitForRelaunch, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    updateInstaller.setCatalogue(&updateChecker);
    // Account → supervision: every change of account re-arms registration;
    // relay promotions re-measure; the pages' and relay errors' requests.
    connect(&accountSession, &AccountSession::accountChanged, &poller, &StatusPoller::accountDidSignIn,
            Qt::QueuedConnection);
    connect(&relaySettings, &RelaySettings::relayPromoted, &relayHealth, &RelayHealth::relayPromoted);
    connect(&accountPages, &AccountPages::pairWithCodeRequested, &pairing, &DaemonPairing::showPairDialog,
            Qt::QueuedConnection);
    connect(&relayErrorRemedies, &RelayErrorRemedies::registerThisMacRequested, &poller,
            &StatusPoller::registerThisMacRequested, Qt::QueuedConnection);
    connect(&relayErrorRemedies, &RelayErrorRemedies::surfaceRequested, &navigator, &SurfaceNavigator::showSurface);

    // Account → Inbox: the pages' stores read the session again.
    connect(&accountSession, &AccountSession::accountChanged, &inboxPages, &InboxPages::accountChanged,
            Qt::QueuedConnection);

    // Supervision → account pages and shell.
    connect(&pairing, &DaemonPairing::localDaemonPaired, &accountPages, &AccountPages::localDaemonPaired);
    connect(&poller, &StatusPoller::activationRequested, &navigator, [this] { navigator.showMainWindow(); });

    // The Live Terminal surface follows the main window: its selected
    // surface, whether it is in front and drawn; a focus request shows it.
    const auto followSurface = [this] {
        liveTerminal.setSelectedSurface(router.selectedSurface());
        liveTerminalModel.setSelectedSurface(router.selectedSurface());
    };
    connect(&router, &MainWindowRouter::selectedSurfaceChanged, this, followSurface);
    followSurface();
    connect(&foregroundTracker, &MainWindowForegroundTracker::isKeyAndVisibleChanged, &liveTerminalModel,
            [this] { liveTerminalModel.setWindowForeground(foregroundTracker.isKeyAndVisible()); });
    // Hidden (closed to the tray, minimised): the viewer stops its feeds;
    // shown again, it starts them.
    connect(&foregroundTracker, &MainWindowForegroundTracker::isNotConfirmedHiddenChanged, &liveTerminalModel,
            [this] {
                const bool shown = foregroundTracker.isNotConfirmedHidden();
                liveTerminal.setWindowShown(shown);
                liveTerminalModel.setWindowVisibleForRendering(shown);
            },
            Qt::QueuedConnection);
    // Every pane the viewer opens starts its open sample (the user's own
    // choice counts as an explicit open).
    connect(&liveTerminalModel, &TerminalViewerModel::paneOpened, this,
            [this](const QString &paneId, const QString &reason, int sampleEvery) {
                openSelection.begin(paneId, reason, sampleEvery);
            });
    connect(&focusBus, &TerminalFocusBus::focusRequested, &navigator,
            [this] { navigator.showSurface(QString::fromLatin1(TerminalViewerWindowStore::surfaceId)); });
    connect(&accountSession, &AccountSession::accountChanged, &liveTerminalModel,
            &TerminalViewerModel::accountDidSignIn, Qt::QueuedConnection);

    // Setup: the pages' sign-in and pairing lead to the main window's
    // surfaces; tmux set up is looked for again at once, and a full tmux
    // setup ends by turning the agents' permission mode on (unless the user
    // switched it off); the live terminal reloads when the daemon mirrors
    // another tmux server.
    connect(&setupChecklist, &SetupChecklistStore::presentRequested, &navigator, &SurfaceNavigator::showSurface);
    connect(&pairingSetup, &PairingSetupStore::presentRequested, &navigator, &SurfaceNavigator::showSurface);
    connect(&tmuxSetup, &TmuxSetupManager::stateChanged, &poller, [this] {
        if (tmuxSetup.kind() == TmuxSetupManager::Kind::Done)
            poller.runPreflightChecks();
    });
    connect(&tmuxSetup, &TmuxSetupManager::permissionModeRequested, &agentPermissions,
            &AgentPermissionManager::ensureEnabled);

    // What the app writes outside itself follows the user's yes: the skills
    // once the daemon's tool can write them, the daemon's login service with
    // the login item. An uninstall takes the answers back with their changes.
    connect(&firstLaunchChoice, &FirstLaunchChoice::skillsAccepted, &provisioning, &DaemonProvisioning::requestSkills);
    connect(&firstLaunchChoice, &FirstLaunchChoice::answersForgotten, &provisioning,
            &DaemonProvisioning::forgetSkillsRequest);
    connect(&launchAtLogin, &LaunchAtLoginSettings::statusChanged, &provisioning,
            [this] { provisioning.followLoginItem(launchAtLogin.isEnabled()); });
    connect(&provisioning, &DaemonProvisioning::provisioned, &launchAtLogin, [this] {
        if (launchAtLogin.isEnabled())
            provisioning.followLoginItem(true);
    });
    connect(&uninstaller, &UninstallManager::uninstalled, &firstLaunchChoice, &FirstLaunchChoice::forgetAnswers);
    connect(&tmuxSource, &LiveTmuxSourceSettings::currentSourceChanged, &liveTerminalModel,
            [this] { liveTerminalModel.tmuxSourceChanged(); });

    // Device approval: a notification's button shows the Devices page; the
    // approved devices follow the signed-in account once they were shown.
    connect(deviceApprovals.approvals(), &PendingApprovalStore::devicesPageRequested, &navigator,
            [this] { navigator.showSurface(QStringLiteral("devices")); });
    connect(&accountSession, &AccountSession::accountChanged, &deviceApprovals, [this] {
        if (!deviceApprovals.devices()->devicesState().isIdle())
            deviceApprovals.devices()->refreshDevices();
    });

    // New Terminal: a fresh shell in an emulator panel of its own; a
    // failure shows nothing here (the manager logs it).
    connect(&terminalCommands, &VorlixTerminalCommands::newTerminalRequested, &emulatorPanels,
            &TerminalEmulatorPanelManager::openNewTerminal);

    // The task board: a card's pane (always one of this computer's) is shown
    // in the Live Terminal, co-driven in an emulator panel, or mirrored in a
    // floating panel that leaves it running when closed.
    connect(&taskBoardPages, &TaskBoardPages::paneFocusRequested, &focusBus, &TerminalFocusBus::request);
    connect(&taskBoardPages, &TaskBoardPages::terminalAttachRequested, &emulatorPanels,
            [this](const QString &paneId, const QString &title) { emulatorPanels.attachToExistingPane(paneId, title); });
    connect(&taskBoardPages, &TaskBoardPages::terminalMirrorRequested, &floatingPanels,
            [this](const QString &paneId, const QString &title) { floatingPanels.open(paneId, title, false); });

    // The agent-team roster follows the selected machine and the tmux
    // source the daemon mirrors, on the next turn of the event loop.
    connect(&activeMachine, &ActiveMachineStore::targetChanged, &crewControl,
            &CrewControlManager::machineTargetChanged, Qt::QueuedConnection);
    connect(&tmuxSource, &LiveTmuxSourceSettings::currentSourceChanged, &crewControl, &CrewControlManager::refresh,
            Qt::QueuedConnection);

    // Settings: the wallpaper the model publishes is the one every window
    // draws; the appearance page's sliders redraw the glass at once; the
    // version card's Alt-click opens the custom relay dialog.
    const auto publishWallpaper = [this] {
        SharedWallpaper::instance()->set(wallpaper.imageUrl(), wallpaper.hasImage() ? wallpaper.luminance() : std::nullopt);
    };
    connect(&wallpaper, &MacTerminalWallpaperSettings::imageChanged, this, publishWallpaper);
    connect(&wallpaper, &MacTerminalWallpaperSettings::luminanceChanged, this, publishWallpaper);
    publishWallpaper();
    connect(&appearance, &AppearanceSettings::changed, WallpaperPreferences::shared(), &WallpaperPreferences::reload);
    connect(&versionCard, &VersionCard::customRelayDialogRequested, &pairing, &DaemonPairing::showCustomURLDialog);

    // The shell's own wiring. The window's title names the page it shows.
    const auto followPageTitle = [this] { mainWindow.setPageTitle(router.pageTitle(router.selectedSurface())); };
    connect(&router, &MainWindowRouter::selectedSurfaceChanged, this, followPageTitle);
    LanguageManager::follow(this, followPageTitle);
    followPageTitle();
    connect(&mainWindow, &MainWindowController::windowBuilt, &foregroundTracker, &MainWindowForegroundTracker::track);
    connect(&quitFlow, &StatusPanelQuitFlow::terminateRequested, this, [] {
        // Leave after the click has been handled.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
    });
}

void AppContext::provideTo(QQmlEngine &engine)
{
    LanguageManager::shared().attach(&engine);
    QmlStores::provide(engine, relaySettings);
    QmlStores::provide(engine, activeMachine);
    QmlStores::provide(engine, accountSession);
    QmlStores::provide(engine, accountPages);
    QmlStores::provide(engine, localHostName);
    QmlStores::provide(engine, failureResolver);
    QmlStores::provide(engine, inboxPages);
    QmlStores::provide(engine, localServersPages);
    QmlStores::provide(engine, crashReporting);
    QmlStores::provide(engine, activityRecording);
    QmlStores::provide(engine, updateChecker);
    QmlStores::provide(engine, updateInstaller);
    QmlStores::provide(engine, storage);
    QmlStores::provide(engine, uninstaller);
    QmlStores::provide(engine, tmuxSetup);
    QmlStores::provide(engine, envProvisioner);
    QmlStores::provide(engine, tmuxSource);
    QmlStores::provide(engine, setupChecklist);
    QmlStores::provide(engine, pairingSetup);
    QmlStores::provide(engine, agentPermissions);
    QmlStores::provide(engine, routingPages);
    QmlStores::provide(engine, router);
    QmlStores::provide(engine, foregroundTracker);
    QmlStores::provide(engine, windowLaunchSettings);
    QmlStores::provide(engine, launchAtLogin);
    QmlStores::provide(engine, accountSignOut);
    QmlStores::provide(engine, crewControl);
    QmlStores::provide(engine, deviceApprovals);
    QmlStores::provide(engine, terminalCommands);
    QmlStores::provide(engine, taskBoardPages);
    QmlStores::provide(engine, wallpaper);
    QmlStores::provide(engine, appearance);
    QmlStores::provide(engine, versionCard);
    engine.addImageProvider(QLatin1String(WallpaperImageProvider::providerId), wallpaper.createImageProvider());
    emulatorPanelFactory.setEngine(&engine);
    floatingPanelFactory.setEngine(&engine);
}

QVariantMap AppContext::mainWindowStores()
{
    return {{QStringLiteral("statusPanel"), QVariant::fromValue(&statusPanel)},
            {QStringLiteral("liveTerminal"), QVariant::fromValue(&liveTerminal)},
            {QStringLiteral("liveTerminalSurfaces"), QVariant::fromValue(&liveTerminalSurfaces)}};
}

void AppContext::start()
{
    poller.start();
    deviceApprovals.approvals()->start();
    updateChecker.check();
    localHostName.refresh();
}
