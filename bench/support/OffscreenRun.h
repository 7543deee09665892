#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <unistd.h>

// Lets a benchmark that draws the app run without a display, as the tests do:
// the off-screen platform unless another is asked for, and the web engine
// without its sandbox where it cannot have one (run as root). Call before
// the application object is made.
inline void runOffscreen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}
