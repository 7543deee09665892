/*
 * Lets the first caller through, from whatever thread, and queues the memory release on the
 * application's thread.
 */
#include "StartupEnd.h"

#include <Foundation/HangWatchdog.h>
#include <Foundation/ZavDiagFile.h>
#include <Platform/ProcessMemory.h>

#include <QCoreApplication>
#include <QTimer>

#include <atomic>

namespace StartupEnd {

void reached(const QString &what)
{
    static std::atomic<bool> noted{false};
    if (noted.exchange(true))
        return;
    ZavDiagFile::log(QStringLiteral("STARTUP ") + what);
    HangWatchdog::appStartupFinished();
    if (QCoreApplication *app = QCoreApplication::instance()) {
        // The caller's thread may have no event loop, and a timer started there would never fire.
        QMetaObject::invokeMethod(
            app, [app] { QTimer::singleShot(releaseDelayMs, app, [] { ProcessMemory::releaseFreedPages(); }); },
            Qt::QueuedConnection);
    }
}

} // namespace StartupEnd
