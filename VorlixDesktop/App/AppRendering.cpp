#include "AppRendering.h"

#include <Foundation/RenderingChoice.h>

#include <QByteArray>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

void prepareAppRendering()
{
    // A screen reader reads the terminal's page as it reads the rest. Nothing
    // of the web engine starts until a page shows.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
        qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
    if (RenderingChoice::applyBeforeApplication() == RenderingChoice::Renderer::OpenGL)
        QtWebEngineQuick::initialize();
}
