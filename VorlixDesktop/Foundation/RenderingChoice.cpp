#include "RenderingChoice.h"

#include <QCoreApplication>
#include <QQuickWindow>

RenderingChoice::Renderer RenderingChoice::decide(const QProcessEnvironment &environment)
{
    return environment.value(QStringLiteral("QT_QUICK_BACKEND")).trimmed() == QLatin1String("software")
        ? Renderer::Software
        : Renderer::OpenGL;
}

QByteArray RenderingChoice::webEngineFlags(const QProcessEnvironment &environment)
{
    QByteArrayList flags = environment.value(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS")).toUtf8().split(' ');
    flags.removeAll(QByteArray());
    const bool sandboxOff = environment.value(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX")) == QLatin1String("1")
        || flags.contains("--no-sandbox");
    const auto add = [&flags](const QByteArray &flag) {
        const QByteArray name = flag.left(flag.indexOf('=') < 0 ? flag.size() : flag.indexOf('='));
        for (const QByteArray &present : flags) {
            if (present == name || present.startsWith(name + '='))
                return;
        }
        flags.append(flag);
    };
    // The zygotes only serve the sandbox: without it each is a process for nothing.
    if (sandboxOff)
        add("--no-zygote");
    add("--process-per-site");
    return flags.join(' ');
}

RenderingChoice::Renderer RenderingChoice::applyBeforeApplication()
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const Renderer renderer = decide(environment);
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", webEngineFlags(environment));
    if (renderer == Renderer::Software) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        // Nothing draws with OpenGL: the window system's GL is never loaded
        // (the web engine's own probe for a shared context then finds none).
        if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
            qputenv("QT_XCB_GL_INTEGRATION", "none");
        return renderer;
    }
    // The web engine draws into the app's OpenGL scene through a shared context.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);
    return renderer;
}
