// A stand-in for the app's start: the same launch-safety step, raise and URL
// hand-offs, then it waits. Prints "ready" once it owns its home and its event
// loop is about to run, "raised" whenever a later start hands over to it and
// "url <url>" for each URL handed over. VORLIX_PROBE_STARTUP_MS stands for the
// time the app takes to build its stores and window: the main thread is busy
// that long after it listens for raises. Started as `probe --open <url>` it
// hands the URL to its instance as the app does and ends: 0 when taken, 4 when
// not.
#include <Platform/InstanceRaiseHandoff.h>
#include <Platform/OpenUrlHandoff.h>
#include <Supervision/DesktopLaunchSafety.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--open") == 0) {
        const QUrl url(QString::fromUtf8(argv[2]));
        return OpenUrlHandoff::forward(url, DesktopLaunchSafety::openUrlServerPath()) ? 0 : 4;
    }
    DesktopLaunchSafety::prepareAndClaim();
    QCoreApplication app(argc, argv);
    InstanceRaiseHandoff raise(DesktopLaunchSafety::raiseServerPath());
    if (!raise.listen()) {
        std::fputs("cannot listen\n", stderr);
        return 3;
    }
    QObject::connect(&raise, &InstanceRaiseHandoff::raiseRequested, [] {
        std::fputs("raised\n", stdout);
        std::fflush(stdout);
    });
    OpenUrlHandoff urls(DesktopLaunchSafety::openUrlServerPath());
    if (!urls.listen()) {
        std::fputs("cannot listen for URLs\n", stderr);
        return 3;
    }
    QObject::connect(&urls, &OpenUrlHandoff::urlReceived, [](const QUrl &url) {
        std::fprintf(stdout, "url %s\n", url.toEncoded().constData());
        std::fflush(stdout);
    });
    if (const int startup = qEnvironmentVariableIntValue("VORLIX_PROBE_STARTUP_MS"); startup > 0)
        QThread::msleep(startup);
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    return app.exec();
}
