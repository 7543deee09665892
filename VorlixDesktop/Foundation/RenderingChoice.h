#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

// How the app draws, chosen before the application object exists.
//
// With a graphics device the app draws with OpenGL and shares its context
// with the web engine. Without one, OpenGL would be a rasteriser on the CPU
// that redraws the whole window for every change (a live pane's line costs a
// full-window frame), so the app uses Qt Quick's software renderer, which
// repaints only what changed: nothing loads the window system's GL and the
// web engine composites its pages in software. QT_QUICK_BACKEND=software
// asks for the software renderer anywhere; a graphics API named by the user
// (QT_QUICK_BACKEND, QSG_RHI_BACKEND) is kept; LIBGL_ALWAYS_SOFTWARE=1 counts
// as no device.
//
// The web engine's processes: where its sandbox is off, renderers are started
// directly instead of through zygote processes, and the app's pages (all of
// one site) share one renderer.
class RenderingChoice {
public:
    enum class Renderer { OpenGL, Software };

    // The decision over the environment and the device nodes under
    // `devicesFolder` ("/dev" on this machine).
    static Renderer decide(const QProcessEnvironment &environment, const QString &devicesFolder);
    // A GPU the window system's OpenGL can draw with: a DRM node or NVIDIA's.
    static bool hasGraphicsDevice(const QString &devicesFolder);
    // The web engine's command-line flags for this environment: the ones
    // already set, then the app's own (none already given twice).
    static QByteArray webEngineFlags(const QProcessEnvironment &environment);

    // Decides for this machine and sets the graphics API (with OpenGL, the
    // context shared with the web engine) and the web engine's flags. Call
    // once, before the application object; with OpenGL the caller then
    // initialises the web engine.
    static Renderer applyBeforeApplication();
};
