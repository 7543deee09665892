/*
 * Builds terminal surfaces from one stored set of dependencies. Each call of make() works on a
 * copy of that set, adds the hooks that tie it to one viewer model and one file-drop handler, and
 * hands the finished surface to the caller. The surfaces share one spare page, which is told when
 * a surface is showing its pane.
 */
#include "LiveTerminalSurfaceMaker.h"

#include "TerminalFileDropHandler.h"

#include <Panes/AttachmentInput.h>
#include <Panes/TerminalViewerModel.h>
#include <TerminalViewerCore/RelayPaneSource.h>

#include <QPointer>

// m_sparePage is built from values inside m_dependencies, so it has to stay declared after it in
// the class.
LiveTerminalSurfaceMaker::LiveTerminalSurfaceMaker(MacRealTerminalSurfaceStore::Dependencies dependencies,
                                                   QObject *parent)
    : QObject(parent), m_dependencies(std::move(dependencies)),
      m_sparePage(*m_dependencies.urlOpener, m_dependencies.viewOptions.pageUrl, m_dependencies.viewOptions.transport)
{
    Q_ASSERT(m_dependencies.urlOpener);
    // Each copy made by make() carries this pointer to a member, so it is valid only while the
    // maker lives.
    m_dependencies.viewOptions.sparePage = &m_sparePage;
}

std::unique_ptr<MacRealTerminalSurfaceStore> LiveTerminalSurfaceMaker::make(
    TerminalViewerModel *model, TerminalFileDropHandler *attachments, MacRealTerminalSurfaceStore::Props props)
{
    // A copy, so the hooks set below for one pane do not reach the next surface.
    MacRealTerminalSurfaceStore::Dependencies dependencies = m_dependencies;
    QPointer<TerminalViewerModel> viewer(model);
    if (model && props.daemonId)
        dependencies.viewOptions.input.imageSender = model->remoteSource();
    if (attachments) {
        // Pasted files and images go where a drop on this pane goes; text is typed.
        QPointer<TerminalFileDropHandler> handler(attachments);
        // Answers false once the handler is gone.
        dependencies.viewOptions.input.onLocalPaste = [handler](const QMimeData *mime) {
            return handler && handler->handleLocalPaste(mime);
        };
    }
    // One callback serves both ways: a filled `insert` registers the token, an empty one takes it
    // back.
    dependencies.onAttachmentInput = [viewer](const QUuid &token, const QString &paneId,
                                              std::function<bool(const QString &)> insert) {
        if (!viewer)
            return;
        if (insert)
            viewer->registerAttachmentInput(token, AttachmentInput{AttachmentInput::Kind::Terminal, paneId, std::move(insert)});
        else
            viewer->unregisterAttachmentInput(token);
    };
    auto store = std::make_unique<MacRealTerminalSurfaceStore>(std::move(props), std::move(dependencies));
    // The pane shows (its attach is ready on a loaded page): the next page loads ahead once the app is idle.
    MacRealTerminalSurfaceStore *surface = store.get();
    // The attach and the page load can finish in either order, so the same check runs on both
    // signals and passes when the later one arrives.
    const auto shown = [surface, spare = &m_sparePage] {
        if (surface->state().kind() == MacRealTermState::Kind::Ready
            && surface->view()->host()->pageState() == TerminalPageHost::PageState::Loaded)
            spare->paneShown();
    };
    connect(surface, &MacRealTerminalSurfaceStore::stateChanged, &m_sparePage, shown);
    connect(surface->view()->host(), &TerminalPageHost::pageStateChanged, &m_sparePage, shown);
    return store;
}
