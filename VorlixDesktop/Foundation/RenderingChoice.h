#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

// How the app draws, chosen before the application object exists.
//
// The app draws with OpenGL and shares its context with the web engine, also
// where OpenGL comes from a software rasteriser: with Qt Quick's software
// renderer the window's accessibility tree can lose everything below its
// launcher, so a screen reader would find no page. Qt's software renderer is
// used where it is named (QT_QUICK_BACKEND=software); then nothing loads the
// window system's GL and the web engine composites its pages in software.
//
// The web engine's processes: where its sandbox is off, renderers are started
// directly instead of through zygote processes, and the app's pages (all of
// one site) share one renderer.
class RenderingChoice {
public:
    enum class Renderer { OpenGL, Software };

    // The decision over the environment.
    static Renderer decide(const QProcessEnvironment &environment);
    // The web engine's command-line flags for this environment: the ones
    // already set, then the app's own (none already given twice).
    static QByteArray webEngineFlags(const QProcessEnvironment &environment);

    // Decides for this machine and sets the graphics API (with OpenGL, the
    // context shared with the web engine) and the web engine's flags. Call
    // once, before the application object; with OpenGL the caller then
    // initialises the web engine.
    static Renderer applyBeforeApplication();
};
