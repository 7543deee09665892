#include "AppRun.h"

#include "AppRendering.h"

#include <Settings/MacTerminalWallpaperStorage.h>

#include "AppContext.h"
#include "ScreenshotCapture.h"

#include <DaemonProvisionCore/ReleaseSignature.h>
#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/VorlixIdentity.h>
#include <Routing/AgentFilesHome.h>
#include <SkillInstallerCore/SkillInstaller.h>
#include <Foundation/AppVersionInfo.h>
#include <Foundation/CrashReportManager.h>
#include <Foundation/ExitReasonRecorder.h>
#include <Foundation/FatalSignalRecorder.h>
#include <Foundation/HangWatchdog.h>
#include <Foundation/OrderlyTermination.h>
#include <Foundation/SystemKeychain.h>
#include <Foundation/ZavDiagFile.h>

#include <Account/AppleWebSignInCoordinator.h>

#include <Shell/AppIcon.h>
#include <Shell/FirstLaunchRouting.h>
#include <Shell/KeyDownLogger.h>
#include <Shell/LaunchLocationGuard.h>
#include <LaunchLocationCore/LaunchLocationCore.h>
#include <LaunchLocationCore/LaunchLocationStartup.h>
#include <Maintenance/UpdateChecker.h>
#include <Shell/MainWindowRouter.h>
#include <Shell/StatusTray.h>
#include <Supervision/DesktopLaunchSafety.h>
#include <Supervision/ProvisionLog.h>
#include <UiKit/ControlAccessible.h>
#include <Platform/InstanceRaiseHandoff.h>
#include <Platform/OpenUrlHandoff.h>
#include <Platform/SessionBus.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QPointer>
#include <QTimer>

#include <QCoroTask>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>
#include <unistd.h>

AppOptions AppOptions::fromEnvironmentAndArguments(const QStringList &arguments)
{
    AppOptions options;
    options.smoke = qEnvironmentVariable("VORLIX_DESKTOP_BUILD_SMOKE") == QLatin1String("1");
    const auto valueOf = [&arguments](const char *option) {
        const qsizetype at = arguments.indexOf(QLatin1String(option));
        return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
    };
    options.screenshotPath = valueOf("--screenshot");
    options.screenshotShow = valueOf("--screenshot-show");
    bool delayOk = false;
    const int delay = valueOf("--screenshot-delay").toInt(&delayOk);
    if (delayOk && delay >= 0 && delay <= 120000)
        options.screenshotDelay = std::chrono::milliseconds(delay);
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--screenshot-when"))
            options.screenshotWhenShown << arguments.at(++i);
        else if (arguments.at(i) == QLatin1String("--screenshot-when-logged"))
            options.screenshotWhenLogged << arguments.at(++i);
    }
    // The desktop starts the app with the URL it was opened for ("%u").
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--screenshot") || argument == QLatin1String("--screenshot-show")
            || argument == QLatin1String("--screenshot-delay") || argument == QLatin1String("--screenshot-when")
            || argument == QLatin1String("--screenshot-when-logged")) {
            ++i;
            continue;
        }
        const QUrl url(argument, QUrl::StrictMode);
        if (!argument.startsWith(QLatin1Char('-')) && url.isValid() && url.scheme().size() > 1
            && url.scheme() != QLatin1String("file")) {
            options.openedUrl = url;
            break;
        }
    }
    return options;
}

namespace {

// What a screenshot asks to see: the status panel opened in the main window,
// or a surface. False for anything else.
bool presentForScreenshot(const QString &show, AppContext &context)
{
    if (show.isEmpty())
        return true;
    if (show == QLatin1String("status-panel")) {
        context.statusPanel.openInMainWindow();
        return true;
    }
    if (!MainWindowRouter::isRoutable(show))
        return false;
    context.navigator.showSurface(show);
    return true;
}

// The app-wide dialogs (pairing code, custom relay, errors, provisioning
// failure, file choices, the quit question): QML objects that watch their
// stores for the whole run.
std::vector<std::unique_ptr<QObject>> hostAppDialogs(QQmlEngine &engine, AppContext &context)
{
    const struct {
        const char *url;
        QVariantMap stores;
    } dialogs[] = {
        {"qrc:/Vorlix/Supervision/StatusPollerDialogs.qml",
         {{QStringLiteral("pairing"), QVariant::fromValue(&context.pairing)},
          {QStringLiteral("poller"), QVariant::fromValue(&context.poller)}}},
        {"qrc:/Vorlix/Supervision/DaemonProvisionFailureAlert.qml",
         {{QStringLiteral("provisioning"), QVariant::fromValue(&context.provisioning)}}},
        {"qrc:/Vorlix/Shell/FirstLaunchChoiceDialog.qml",
         {{QStringLiteral("choice"), QVariant::fromValue(&context.firstLaunchChoice)}}},
        {"qrc:/Vorlix/Supervision/AgentPathChooser.qml",
         {{QStringLiteral("agents"), QVariant::fromValue(&context.agentSetup)}}},
        {"qrc:/Vorlix/Shell/QuitConfirmation.qml",
         {{QStringLiteral("quitFlow"), QVariant::fromValue(&context.quitFlow)}}},
    };
    std::vector<std::unique_ptr<QObject>> hosted;
    for (const auto &dialog : dialogs) {
        QQmlComponent component(&engine, QUrl(QString::fromLatin1(dialog.url)));
        QObject *object = component.createWithInitialProperties(dialog.stores);
        if (!object) {
            qWarning("%s: %s", dialog.url, qPrintable(component.errorString()));
            continue;
        }
        hosted.emplace_back(object);
    }
    return hosted;
}

bool isOne(const char *name)
{
    return qEnvironmentVariable(name) == QLatin1String("1");
}

// After the app has finished launching: an AppImage running from Downloads or
// a mounted volume is offered a move to ~/Applications, a release build only
// once its daemon is ready.
QCoro::Task<> offerMoveWhenReady(QPointer<StatusPoller> poller)
{
    const QString appImage = qEnvironmentVariable("APPIMAGE");
    if (appImage.isEmpty())
        co_return;
    const QString channel = AppVersionInfo::buildChannel();
    co_await LaunchLocationStartup::offerAfterDaemonReadyIfNeeded(
        QCoreApplication::applicationFilePath(), QDir::homePath(), appImage,
        channel.isEmpty() ? std::nullopt : std::optional<QString>(channel),
        [poller]() -> QCoro::Task<> {
            if (poller)
                co_await poller->readiness().ensureReadyForLocalAttach();
        },
        [appImage]() -> QCoro::Task<> { co_await LaunchLocationGuard::checkAndOfferMove(appImage, QDir::homePath()); });
}

// A release build started from elsewhere than the installed copy, while
// that copy holds a newer signed build, starts that copy in its place
// before it claims anything. Returns only when this copy runs on.
void handOverToANewerInstalledCopy(char **argv)
{
    const QString channel = AppVersionInfo::buildChannel();
    const QString installed = LaunchLocationCore::canonicalInstallPath(VorlixIdentity::userHome());
    const std::optional<QString> target = LaunchLocationStartup::canonicalHandoff(
        DesktopLaunchSafety::bundlePath(), installed, channel.isEmpty() ? std::nullopt : std::optional<QString>(channel),
        UpdateChecker::ownBuild(), DaemonProvision::ed25519Verifier(DaemonProvision::releasePublicKey()));
    if (!target)
        return;
    const QByteArray program = QFile::encodeName(*target);
    const std::optional<QByteArray> appImage =
        qEnvironmentVariableIsSet("APPIMAGE") ? std::optional<QByteArray>(qgetenv("APPIMAGE")) : std::nullopt;
    // The installed copy is the AppImage now running.
    ::setenv("APPIMAGE", program.constData(), 1);
    argv[0] = const_cast<char *>(program.constData());
    ::execv(program.constData(), argv);
    std::fprintf(stderr, "vorlix-desktop: could not start the installed copy %s: %s\n", program.constData(),
                 std::strerror(errno));
    if (appImage)
        ::setenv("APPIMAGE", appImage->constData(), 1);
    else
        ::unsetenv("APPIMAGE");
}

} // namespace

int runApp(int argc, char **argv)
{
    // A session without a bus gets none started for the app, to outlive it.
    SessionBus::preventAutolaunch();

    // A start for a URL of the app's scheme (a sign-in callback) hands the URL
    // to the running instance and ends, before it could claim anything.
    {
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        const QUrl opened = AppOptions::fromEnvironmentAndArguments(arguments).openedUrl;
        if (opened.isValid() && OpenUrlHandoff::forward(opened, DesktopLaunchSafety::openUrlServerPath()))
            return 0;
    }

    handOverToANewerInstalledCopy(argv);

    // A development build runs only where the environment isolates it: the
    // desktop state scope is decided on the environment the app was started
    // with, before launch safety picks a home and anything is written there.
    static_cast<void>(MacTerminalWallpaperStorage::startingScope());
    // Then launch safety: the home folder, the isolation seal and the
    // single-instance claim. A start that may not run ends here.
    DesktopLaunchSafety::prepareAndClaim();
    // From here on the diagnostic log says why the app ended, and a
    // termination signal ends it by the way out its Quit takes.
    ExitReasonRecorder::install();
    OrderlyTermination::arm();
    // A fatal signal leaves a crash report: for the next start's crash check,
    // or in an isolated instance's own home.
    FatalSignalRecorder::install();
    SystemKeychain::install();

    QApplication::setApplicationName(QStringLiteral("VorlixDesktop"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vorlix Desktop"));
    QApplication::setOrganizationDomain(QStringLiteral("quindarvel.com"));
    QApplication::setDesktopFileName(QStringLiteral("vorlix-desktop"));
    prepareAppRendering();
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    app.setWindowIcon(AppIcon::icon());
    // Controls read as disabled to assistive technologies while they are.
    ControlAccessible::installFactory();
    // The desktop state directory is decided before anything of the app's
    // own is touched; an instance that may not run never gets past this line.
    static_cast<void>(MacTerminalWallpaperStorage::scope());

    // A later start of the app on this home brings the main window forward.
    // The instance listens from its first moment, so a start made while this
    // one is still building its window is answered (once its event loop runs)
    // instead of taking it for stuck; a raise that comes before the window
    // can be shown is kept for it.
    InstanceRaiseHandoff raiseHandoff(DesktopLaunchSafety::raiseServerPath());
    raiseHandoff.listen();
    bool raisedWhileStarting = false;
    const QMetaObject::Connection earlyRaise
        = QObject::connect(&raiseHandoff, &InstanceRaiseHandoff::raiseRequested, &app,
                           [&raisedWhileStarting] { raisedWhileStarting = true; });

    // The QML engine outlives the stores: the windows they made in it (the
    // main window, native panels) go with them.
    QQmlApplicationEngine engine;
    // Every store of the app, built once.
    AppContext context;

    QObject::disconnect(earlyRaise);
    QObject::connect(&raiseHandoff, &InstanceRaiseHandoff::raiseRequested, &context.navigator,
                     [&context] { context.navigator.showMainWindow(); });
    if (raisedWhileStarting)
        context.navigator.showMainWindow();

    const AppOptions options = AppOptions::fromEnvironmentAndArguments(app.arguments());
    const bool isolated = isOne(DesktopIsolation::flagKey);
    if (options.smoke) {
        // A build-smoke start: no diagnostics, key logger, host set-up,
        // watchdog or start-up work.
        ProvisionLog::recordBuildSmokeSkip();
    } else {
        ZavDiagFile::log(QStringLiteral("CONTROL: VorlixDesktopApp.init() fired (pid %1)").arg(::getpid()));
        // Key names and modifiers only, into the diagnostic log.
        KeyDownLogger::install();
        ZavDiagFile::log(QStringLiteral("LAUNCH-LOCATION bundlePath=") + DesktopLaunchSafety::bundlePath());
        if (!isolated) {
            // The skills that ship with the app, then the agents' permission
            // mode and the login item as the user answered the first start's
            // question (asked before either is written).
            SkillInstaller::installBundledSkills(AgentFilesHome::base(), SkillInstaller::managedSkills());
            context.firstLaunchChoice.applyAtStartUp(QProcessEnvironment::systemEnvironment(), QDir::homePath());
            CrashReportManager::runLaunchChecks();
        }
        HangWatchdog::shared().start();
    }

    context.provideTo(engine);
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent mainWindowContent(&engine, QUrl(QStringLiteral("qrc:/Vorlix/Shell/MainWindowView.qml")));
    if (mainWindowContent.isError()) {
        std::fprintf(stderr, "%s\n", mainWindowContent.errorString().toUtf8().constData());
        return 1;
    }
    MainWindowController &mainWindow = context.mainWindow;
    mainWindow.configure(&mainWindowContent, context.mainWindowStores());

    if (options.smoke) {
        // Start-up check: no timers of our own, no polling; leave on our own.
        QTimer::singleShot(500, &app, [] { QCoreApplication::exit(0); });
        return OrderlyTermination::finish(app.exec());
    }

    // A screenshot runs the app as a user sees it, without a tray, for its delay.
    const bool screenshot = !options.screenshotPath.isEmpty();

    // Sign-in callbacks that later starts of the app hand over.
    OpenUrlHandoff urlHandoff(DesktopLaunchSafety::openUrlServerPath());
    if (screenshot) {
        // A screenshot takes no callbacks.
    } else if (urlHandoff.listen()) {
        AppleWebSignInCoordinator::acceptCallbacksFrom(urlHandoff);
    } else {
        qWarning("Sign-in callbacks cannot reach this instance: %s", qPrintable(urlHandoff.serverPath()));
    }

    const auto dialogs = hostAppDialogs(engine, context);
    // The supervisor starts polling and provisioning.
    context.start();

    // Without a tray the main window offers the status panel, and closing it
    // leaves the app running: a later start brings it back.
    StatusTray tray({context.mainWindow, context.navigator, context.statusPanel, context.poller, context.quitFlow,
                     context.windowLaunchSettings, context.terminalCommands},
                    engine);
    tray.start(!screenshot);
    if (screenshot) {
        if (!presentForScreenshot(options.screenshotShow, context)) {
            std::fprintf(stderr, "--screenshot-show: nothing called %s\n", qPrintable(options.screenshotShow));
            return 2;
        }
        ScreenshotCapture::saveWhenDrawn(mainWindow.window(), options.screenshotPath, options.screenshotDelay,
                                         {options.screenshotWhenShown, options.screenshotWhenLogged});
        return OrderlyTermination::finish(app.exec());
    }
    FirstLaunchRouting::openFirstLaunchSurfaceIfNeeded(context.poller, context.accountSession, context.navigator,
                                                       context.firstLaunch);
    QPointer<StatusPoller> poller(&context.poller);

    // In an isolated instance the move is offered only when launch safety allowed it.
    const bool allowMove = isolated ? DesktopLaunchSafety::allowMove() : true;
    if (allowMove)
        QTimer::singleShot(0, &app, [poller] { offerMoveWhenReady(poller); });
    return OrderlyTermination::finish(app.exec());
}
