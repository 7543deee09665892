#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

// How the app draws, chosen before the application object exists.
//
// Where OpenGL would come from a software rasteriser (no GPU render node under
// /dev/dri: Xvfb, virtual machines, containers), Qt Quick's own software
// renderer draws instead: it repaints only the region that changed (a spinner
// repaints its own square, a terminal page its own rectangle, never the whole
// window), compiles no shader at a first show and loads no GL driver; the web
// engine then composites its pages in software too. With a GPU the app draws
// with OpenGL and shares its context with the web engine. A scene graph named
// through Qt's own variables (QT_QUICK_BACKEND, QSG_RHI_BACKEND) wins.
//
// The web engine's processes: where its sandbox is off, renderers are started
// directly instead of through zygote processes, and the app's pages (all of
// one site) share one renderer.
class RenderingChoice {
public:
    enum class Renderer { OpenGL, Software };

    // The decision over the environment and whether a GPU render node exists.
    static Renderer decide(const QProcessEnvironment &environment, bool gpuRenderNode);
    // Whether `folder` (the DRM device folder) holds a render node.
    static bool hasGpuRenderNode(const QString &folder = QStringLiteral("/dev/dri"));
    // The web engine's command-line flags for this environment: the ones
    // already set, then the app's own (none already given twice).
    static QByteArray webEngineFlags(const QProcessEnvironment &environment);

    // Decides for this machine and sets the graphics API (with OpenGL, the
    // context shared with the web engine) and the web engine's flags. Call
    // once, before the application object; with OpenGL the caller then
    // initialises the web engine.
    static Renderer applyBeforeApplication();
};
