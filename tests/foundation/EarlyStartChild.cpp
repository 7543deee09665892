// A tiny app for the start-up test: the steps the app takes before its
// application object exists, as app/AppRun takes them, then a pause such as
// a busy machine makes before that object comes, then the object and an end.
#include "Foundation/ExitReasonRecorder.h"
#include "Foundation/FatalSignalRecorder.h"
#include "Foundation/OrderlyTermination.h"
#include "Foundation/SystemKeychain.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <thread>

int main(int argc, char **argv)
{
    ExitReasonRecorder::install();
    OrderlyTermination::arm();
    FatalSignalRecorder::install();
    SystemKeychain::install();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    QCoreApplication app(argc, argv);
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return OrderlyTermination::finish(app.exec());
}
