// A stand-in for the app's start: the same launch-safety step and raise
// hand-off, then it waits. Prints "ready" once it owns its home and "raised"
// whenever a later start hands over to it.
#include <Platform/InstanceRaiseHandoff.h>
#include <Supervision/DesktopLaunchSafety.h>

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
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
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    return app.exec();
}
