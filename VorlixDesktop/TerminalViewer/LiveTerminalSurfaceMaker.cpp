#include "LiveTerminalSurfaceMaker.h"

#include "TerminalFileDropHandler.h"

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
    TerminalViewerModel *model, TerminalFileDropHandler *attachments, MacRealTerminalSurfaceStore::Props props) const
{
    MacRealTerminalSurfaceStore::Dependencies dependencies = m_dependencies;
    QPointer<TerminalViewerModel> viewer(model);
    if (model && props.daemonId)
        dependencies.viewOptions.input.imageSender = model->remoteSource();
    if (attachments) {
        // Pasted files and images go where a drop on this pane goes; text is typed.
        QPointer<TerminalFileDropHandler> handler(attachments);
        dependencies.viewOptions.input.onLocalPaste = [handler](const QMimeData *mime) {
            return handler && handler->handleLocalPaste(mime);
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
