#include "RenderingChoice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QQuickWindow>

bool RenderingChoice::hasGraphicsDevice(const QString &devicesFolder)
{
    const QDir dri(devicesFolder + QStringLiteral("/dri"));
    return !dri.entryList({QStringLiteral("renderD*"), QStringLiteral("card*")}, QDir::System | QDir::Files).isEmpty()
        || QFileInfo::exists(devicesFolder + QStringLiteral("/nvidia0"));
}

RenderingChoice::Renderer RenderingChoice::decide(const QProcessEnvironment &environment, const QString &devicesFolder)
{
    const QString backend = environment.value(QStringLiteral("QT_QUICK_BACKEND")).trimmed();
    if (backend == QLatin1String("software"))
        return Renderer::Software;
    // A graphics API named by the user stands.
    if (!backend.isEmpty() || !environment.value(QStringLiteral("QSG_RHI_BACKEND")).trimmed().isEmpty())
        return Renderer::OpenGL;
    if (environment.value(QStringLiteral("LIBGL_ALWAYS_SOFTWARE")).trimmed() == QLatin1String("1"))
        return Renderer::Software;
    return hasGraphicsDevice(devicesFolder) ? Renderer::OpenGL : Renderer::Software;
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
    const Renderer renderer = decide(environment, QStringLiteral("/dev"));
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
