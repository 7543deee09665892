// A tiny app for the exit-reason tests: arms the recorder, says "ready", then
// waits to be signalled ("wait"), or quits at once ("quit", "twice": arming
// twice). "grow" first writes more than the log's size limit, then waits.
// "orderly" also ends in order on a termination signal, saying "quitting"
// as its quit begins; "stuck" does too, but its main thread never gets back
// to its event loop.
#include "Foundation/ExitReasonRecorder.h"
#include "Foundation/OrderlyTermination.h"
#include "Foundation/ZavDiagFile.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("wait");
    ExitReasonRecorder::install();
    if (mode == QLatin1String("twice"))
        ExitReasonRecorder::install();
    const bool orderly = mode == QLatin1String("orderly") || mode == QLatin1String("stuck");
    if (orderly) {
        OrderlyTermination::arm();
        QObject::connect(&app, &QCoreApplication::aboutToQuit, [] {
            std::fputs("quitting\n", stdout);
            std::fflush(stdout);
        });
    }
    if (mode == QLatin1String("grow")) {
        const QString filler(1000, QLatin1Char('g'));
        for (qint64 written = 0; written <= ZavDiagFile::rotationLimit + 100000; written += filler.size())
            ZavDiagFile::log(filler);
        ZavDiagFile::logNow(QStringLiteral("grown"));
    }
    const auto sayReady = [] {
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
    };
    if (mode == QLatin1String("stuck")) {
        QTimer::singleShot(0, &app, [sayReady] {
            sayReady();
            QThread::sleep(60);
        });
    } else {
        sayReady();
    }
    if (mode == QLatin1String("wait") || mode == QLatin1String("grow") || orderly)
        QTimer::singleShot(20000, &app, [] { QCoreApplication::exit(3); });
    else
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return OrderlyTermination::finish(app.exec());
}
