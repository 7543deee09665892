#pragma once

#include <LiveTerminal/MacRealTerminalSurfaceStore.h>
#include <LiveTerminal/TerminalSparePage.h>

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class TerminalFileDropHandler;
class TerminalViewerModel;

// Makes the live terminal surface of the pane a viewer shows, from what the
// composition root hands in once (the attach environment with the daemon's
// readiness wait, the link opener, texts, relay remedies, wallpaper
// settings). The surface registers itself with the viewer model as the
// input that attachment paths are typed into, for as long as it is shown;
// files and images pasted into it take the road of a drop through the
// viewer's file-drop handler (staged and typed as quoted paths for a pane of
// this machine, uploaded or sent to a pane of another one). Each new surface
// takes the page loaded ahead when there is one; once a surface's pane is
// attached on its loaded page, the next page is loaded ahead.
class LiveTerminalSurfaceMaker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the composition root")
    Q_PROPERTY(TerminalSparePage *sparePage READ sparePage CONSTANT)
public:
    // Everything of a surface's dependencies but its attachment hooks.
    explicit LiveTerminalSurfaceMaker(MacRealTerminalSurfaceStore::Dependencies dependencies,
                                      QObject *parent = nullptr);

    // A surface for `props.paneId`, registering with `model` and pasting
    // files and images through `attachments` (none: neither).
    std::unique_ptr<MacRealTerminalSurfaceStore> make(TerminalViewerModel *model, TerminalFileDropHandler *attachments,
                                                      MacRealTerminalSurfaceStore::Props props);

    TerminalSparePage *sparePage() { return &m_sparePage; }

private:
    MacRealTerminalSurfaceStore::Dependencies m_dependencies;
    TerminalSparePage m_sparePage;
};
