// A tiny app for the exit-reason tests: arms the recorder, says "ready", then
// waits to be signalled ("wait"), or quits at once ("quit", "twice": arming
// twice). "grow" first writes more than the log's size limit, then waits.
#include "Foundation/ExitReasonRecorder.h"
#include "Foundation/ZavDiagFile.h"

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
    if (mode == QLatin1String("grow")) {
        const QString filler(1000, QLatin1Char('g'));
        for (qint64 written = 0; written <= ZavDiagFile::rotationLimit + 100000; written += filler.size())
            ZavDiagFile::log(filler);
        ZavDiagFile::logNow(QStringLiteral("grown"));
    }
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    if (mode == QLatin1String("wait") || mode == QLatin1String("grow"))
        QTimer::singleShot(20000, &app, [] { QCoreApplication::exit(3); });
    else
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
