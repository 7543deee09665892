#include "AppRun.h"

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <Foundation/AppVersionInfo.h>
#include <Foundation/CrashReportManager.h>
#include <Foundation/ExitReasonRecorder.h>
#include <Foundation/HangWatchdog.h>
#include <Foundation/SystemKeychain.h>

#include <Shell/KeyDownLogger.h>
#include <Shell/LaunchAtLoginSettings.h>
#include <Shell/LaunchLocationGuard.h>
#include <Shell/MainWindowController.h>
#include <Shell/StatusTray.h>

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

AppOptions AppOptions::fromEnvironmentAndArguments(const QStringList &arguments)
{
    AppOptions options;
    options.smoke = qEnvironmentVariable("VORLIX_DESKTOP_BUILD_SMOKE") == QLatin1String("1");
    const qsizetype at = arguments.indexOf(QStringLiteral("--screenshot"));
    if (at >= 0 && at + 1 < arguments.size())
        options.screenshotPath = arguments.at(at + 1);
    return options;
}

namespace {

void saveScreenshotWhenDrawn(QQuickWindow *window, const QString &path)
{
    // Give the scene a few frames to settle, then grab and quit.
    QTimer::singleShot(1500, window, [window, path] {
        const QImage image = window->grabWindow();
        const bool saved = !image.isNull() && image.save(path, "PNG");
        if (!saved)
            qWarning("Could not save the screenshot to %s", qPrintable(path));
        QCoreApplication::exit(saved ? 0 : 1);
    });
}

} // namespace

int runApp(int argc, char **argv)
{
    // Launch safety comes first: an isolated instance that is not set up as it
    // must be never starts.
    const DesktopIsolation::SealOutcome sealed =
        DesktopIsolation::seal(QProcessEnvironment::systemEnvironment(), AppVersionInfo::bundleIdentifier());
    if (sealed.kind == DesktopIsolation::SealOutcome::Kind::violation) {
        std::fprintf(stderr, "[desktop-isolation] %s\n", sealed.message.toUtf8().constData());
        return 1;
    }
    // From here on the diagnostic log says why the app ended.
    ExitReasonRecorder::install();
    SystemKeychain::install();

    QApplication::setApplicationName(QStringLiteral("VorlixDesktop"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vorlix Desktop"));
    QApplication::setOrganizationDomain(QStringLiteral("quindarvel.com"));
    QApplication::setDesktopFileName(QStringLiteral("vorlix-desktop"));
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    app.setWindowIcon(QIcon(QStringLiteral(":/app/resources/vorlix.svg")));

    const AppOptions options = AppOptions::fromEnvironmentAndArguments(app.arguments());
    if (!options.smoke) {
        if (qEnvironmentVariable(DesktopIsolation::flagKey) != QLatin1String("1"))
            CrashReportManager::runLaunchChecks();
        HangWatchdog::shared().start();
    }

    // Key names and modifiers only, into the diagnostic log.
    KeyDownLogger::install();

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent mainWindowContent(&engine, QUrl(QStringLiteral("qrc:/Vorlix/Shell/MainWindowView.qml")));
    if (mainWindowContent.isError()) {
        std::fprintf(stderr, "%s\n", mainWindowContent.errorString().toUtf8().constData());
        return 1;
    }
    MainWindowController &mainWindow = MainWindowController::shared();
    mainWindow.configure(&mainWindowContent);

    if (options.smoke) {
        // Start-up check: no timers of our own, no polling; leave on our own.
        QTimer::singleShot(500, &app, [] { QCoreApplication::exit(0); });
        return app.exec();
    }

    if (!options.screenshotPath.isEmpty()) {
        mainWindow.show();
        saveScreenshotWhenDrawn(mainWindow.window(), options.screenshotPath);
        return app.exec();
    }

    const bool isolated = qEnvironmentVariable(DesktopIsolation::flagKey) == QLatin1String("1");
    if (!isolated)
        LaunchAtLoginSettings::shared().applyLaunchPolicy(QProcessEnvironment::systemEnvironment(), QDir::homePath());

    StatusTray tray(mainWindow, engine);
    tray.start();

    if (!isolated) {
        // An AppImage started from Downloads is offered a move to ~/Applications.
        QTimer::singleShot(0, &app, [] {
            LaunchLocationGuard::checkAndOfferMove(qEnvironmentVariable("APPIMAGE"), QDir::homePath());
        });
    }
    return app.exec();
}
