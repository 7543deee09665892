/*
 * Sends pasted images to the selected pane through the viewer's relay source and reports the
 * outcome on one transfer. The transfer begins before the images are added, and its id goes with
 * the send so that the end or failure reaches the right one. The pane is read when the send
 * starts.
 */
#include "RemoteImagePaste.h"

#include "ImageAttachmentController.h"

#include <Foundation/LanguageManager.h>
#include <Panes/TerminalViewerModel.h>
#include <TerminalViewerCore/RelayPaneSource.h>

#include <QPointer>
#include <QUuid>

namespace RemoteImagePaste {

namespace {

QCoro::Task<> send(QPointer<TerminalViewerModel> model, QPointer<ImageAttachmentController> images, QUuid transfer)
{
    if (!model || !images)
        co_return;
    const QString paneId = model->selectedPaneIdText();
    if (paneId.isEmpty()) {
        model->failAttachmentTransfer(transfer, LanguageManager::text(QStringLiteral("macos.terminal_drop.error.no_pane")));
        co_return;
    }
    // The source stays alive for the send even when the viewer switches machines meanwhile.
    const std::shared_ptr<RelayPaneSource> source = model->remoteSource();
    const bool sent = co_await images->send(paneId, QString(), source.get());
    // Model and controller can both go during the wait, so each is checked again before use.
    if (!model)
        co_return;
    if (sent) {
        model->endLocalUpload(transfer);
        co_return;
    }
    const std::optional<QString> reason = images ? images->lastError() : std::nullopt;
    model->failAttachmentTransfer(transfer,
                                  reason.value_or(LanguageManager::text(QStringLiteral("terminal_column.image_upload_failed"))));
}

} // namespace

QString transferName(qsizetype imageCount)
{
    return imageCount == 1 ? QStringLiteral("image.png") : QString::number(imageCount) + QStringLiteral(" images");
}

void deliver(TerminalViewerModel &model, ImageAttachmentController &images, const QList<QImage> &pasted)
{
    const QUuid transfer = model.beginAttachmentTransfer(transferName(pasted.size()));
    for (const QImage &image : pasted)
        images.addImage(image);
    // The task is not awaited and can outlive both objects, hence guarded pointers instead of
    // references.
    send(QPointer<TerminalViewerModel>(&model), QPointer<ImageAttachmentController>(&images), transfer);
}

} // namespace RemoteImagePaste
