// A tiny app for the exit-reason tests: arms the recorder, says "ready", then
// waits to be signalled ("wait"), or quits at once ("quit", "twice": arming twice).
#include "Foundation/ExitReasonRecorder.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("wait");
    ExitReasonRecorder::install();
    if (mode == QLatin1String("twice"))
        ExitReasonRecorder::install();
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    if (mode == QLatin1String("wait"))
        QTimer::singleShot(20000, &app, [] { QCoreApplication::exit(3); });
    else
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
