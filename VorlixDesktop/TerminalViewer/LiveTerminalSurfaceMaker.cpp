#include "LiveTerminalSurfaceMaker.h"

#include "PasteboardRouter.h"
#include "RemoteImagePaste.h"

#include <Panes/AttachmentInput.h>
#include <Panes/TerminalViewerModel.h>
#include <TerminalViewerCore/RelayPaneSource.h>

#include <QPointer>

LiveTerminalSurfaceMaker::LiveTerminalSurfaceMaker(MacRealTerminalSurfaceStore::Dependencies dependencies,
                                                   QObject *parent)
    : QObject(parent), m_dependencies(std::move(dependencies))
{
    Q_ASSERT(m_dependencies.urlOpener);
}

std::unique_ptr<MacRealTerminalSurfaceStore> LiveTerminalSurfaceMaker::make(
    TerminalViewerModel *model, ImageAttachmentController *images, MacRealTerminalSurfaceStore::Props props) const
{
    MacRealTerminalSurfaceStore::Dependencies dependencies = m_dependencies;
    QPointer<TerminalViewerModel> viewer(model);
    QPointer<ImageAttachmentController> pending(images);
    if (model && props.daemonId) {
        // Images pasted for a pane of another machine go through its relay source.
        dependencies.viewOptions.input.imageSender = model->remoteSource();
        dependencies.viewOptions.input.onLocalPaste = [viewer, pending](const QMimeData *mime) {
            const PasteboardRouter::Content content = PasteboardRouter::classify(mime);
            if (!viewer || !pending || content.kind != PasteboardRouter::Content::Kind::Image || !viewer->remoteDaemonId())
                return false;
            RemoteImagePaste::deliver(*viewer, *pending, content.images);
            return true;
        };
    }
    dependencies.onAttachmentInput = [viewer](const QUuid &token, const QString &paneId,
                                              std::function<bool(const QString &)> insert) {
        if (!viewer)
            return;
        if (insert)
            viewer->registerAttachmentInput(token, AttachmentInput{AttachmentInput::Kind::Terminal, paneId, std::move(insert)});
        else
            viewer->unregisterAttachmentInput(token);
    };
    return std::make_unique<MacRealTerminalSurfaceStore>(std::move(props), std::move(dependencies));
}
