/*
 * Keeps the one visible transfer record and carries out the deliveries behind it.
 * beginAttachmentTransfer makes a fresh id the current generation; progress, end and cancel act
 * only while their id is still that one, so a late report cannot change a newer record.
 * sendDroppedFile checks the selection and the file, reads the bytes and uploads them through the
 * remote source, while insertAttachmentPaths hands text to a registered input. The coroutines that
 * use members after a wait first test a QPointer, as the object may be gone by then.
 */
#include "AttachmentTransfers.h"

#include "ComposerSender.h"
#include "PaneAutoFit.h"
#include "PaneContentStore.h"
#include "PaneMachineTarget.h"
#include "PaneSelection.h"

#include <ControlPlaneCore/ControlPlaneClient.h>
#include <Foundation/LanguageManager.h>
#include <Platform/OutsideFileReader.h>
#include <TerminalViewerCore/DroppedFileRouting.h>
#include <TerminalViewerCore/RelayPaneSource.h>

#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QVariantList>

AttachmentTransfers::AttachmentTransfers(Collaborators collaborators, QObject *parent)
    : QObject(parent), m_composer(collaborators.composer), m_selection(collaborators.selection),
      m_machine(collaborators.machine), m_autoFit(collaborators.autoFit), m_content(collaborators.content),
      m_language(collaborators.language)
{
}

void AttachmentTransfers::setAttachmentTransfer(const std::optional<AttachmentTransfer> &transfer)
{
    // Equal values stop here, so a repeated report with the same fraction notifies no view.
    if (transfer == m_attachmentTransfer)
        return;
    m_attachmentTransfer = transfer;
    Q_EMIT attachmentTransferChanged();
}

void AttachmentTransfers::setLocalUploadProgress(const std::optional<double> &progress)
{
    if (progress == m_localUploadProgress)
        return;
    m_localUploadProgress = progress;
    Q_EMIT localUploadProgressChanged();
}

QUuid AttachmentTransfers::beginAttachmentTransfer(const QString &name)
{
    const QUuid id = QUuid::createUuid();
    // Replaces the previous id before anything is published, so reports under the old id are
    // already ignored when the signals below run their slots.
    m_localUploadGeneration = id;
    // The upload progress starts at 0.0 but the record's fraction starts empty, so a view can
    // still tell that no report has come yet.
    setLocalUploadProgress(0.0);
    setAttachmentTransfer(AttachmentTransfer{name, m_machine.remoteDaemonId().has_value(), std::nullopt,
                                             AttachmentTransfer::Phase::Copying});
    // A later delivery of the same burst starts with the burst's failure shown.
    m_composer.setComposerError(m_burstFailure);
    return id;
}

void AttachmentTransfers::updateLocalUploadProgress(double fraction, const QUuid &generation)
{
    if (m_localUploadGeneration != generation)
        return;
    setLocalUploadProgress(fraction);
    if (m_attachmentTransfer) {
        // Changes a copy and hands it to the setter, which compares it with the stored record.
        // Changing the member in place would make the two equal, and no signal would go out.
        AttachmentTransfer transfer = *m_attachmentTransfer;
        transfer.fraction = fraction;
        setAttachmentTransfer(transfer);
    }
}

void AttachmentTransfers::endLocalUpload(const QUuid &id)
{
    if (m_localUploadGeneration != id)
        return;
    if (m_attachmentTransfer) {
        AttachmentTransfer transfer = *m_attachmentTransfer;
        transfer.phase = AttachmentTransfer::Phase::Attached;
        // Full even if the last report was lower or none came.
        transfer.fraction = 1.0;
        setAttachmentTransfer(transfer);
    }
    // The upload progress goes at once, while the Attached record stays for the delayed clearing.
    // The generation stays set too, because that clearing compares against it.
    setLocalUploadProgress(std::nullopt);
    clearAttachedLater(id);
}

// Started by endLocalUpload without being awaited, so it takes the id by value: a reference could
// dangle after the wait.
QCoro::Task<> AttachmentTransfers::clearAttachedLater(QUuid id)
{
    QPointer<AttachmentTransfers> self(this);
    // The sleep takes seconds: 1500 / 1000.0 gives 1.5, where an integer division would give 1.
    co_await ControlPlaneClient::sleep(attachedClearMs / 1000.0, CancellationToken());
    // A newer transfer's record must survive this. If A ends at 0 ms and B begins at 800 ms, the
    // ids differ at 1500 ms and B's record stays.
    if (!self || m_localUploadGeneration != id)
        co_return;
    setAttachmentTransfer(std::nullopt);
    m_localUploadGeneration.reset();
}

void AttachmentTransfers::failAttachmentTransfer(const QUuid &id, const QString &message)
{
    // Kept and shown even when `id` is no longer the newest, so the failure of an older delivery
    // is not lost. Only the record below depends on the generation.
    m_burstFailure = message;
    if (m_localUploadGeneration == id) {
        setLocalUploadProgress(std::nullopt);
        if (m_attachmentTransfer) {
            AttachmentTransfer transfer = *m_attachmentTransfer;
            // No clearing is scheduled here: the failed record stays until a later call replaces
            // or removes it.
            transfer.phase = AttachmentTransfer::Phase::Failed;
            setAttachmentTransfer(transfer);
        }
    }
    m_composer.setComposerError(message);
}

void AttachmentTransfers::cancelAttachmentTransfer(const QUuid &id)
{
    if (m_localUploadGeneration != id)
        return;
    setLocalUploadProgress(std::nullopt);
    setAttachmentTransfer(std::nullopt);
    // With no generation left, reports still queued for this id fail the comparison and are
    // dropped.
    m_localUploadGeneration.reset();
}

QCoro::Task<> AttachmentTransfers::deliverAttachmentInOrder(Delivery delivery)
{
    // Nothing pending means a new burst, which starts without the old failure. The test comes
    // before this delivery joins the queue, so it looks at earlier ones only. When A fails while B
    // waits, B begins with A's message shown.
    if (m_deliveries.pending() == 0)
        m_burstFailure.reset();
    co_await m_deliveries.run(std::move(delivery));
}

// Each refusal before the upload returns false without touching the sending flag. Once the flag is
// raised, each path on which this object still lives lowers it again.
QCoro::Task<bool> AttachmentTransfers::sendDroppedFile(QUrl fileURL, std::optional<QUuid> progressGeneration)
{
    QPointer<AttachmentTransfers> self(this);
    using Kind = DroppedFileRejection::Kind;
    // Captures `this` unguarded, so call it only where the object is known to live: after a wait,
    // test `self` first.
    auto refuse = [this](const DroppedFileRejection &rejection) {
        m_composer.setComposerError(rejectionText(rejection));
    };
    if (!m_selection.paneId()) {
        refuse(DroppedFileRejection::of(Kind::NoPaneSelected));
        co_return false;
    }
    // A copy, since the user may pick another pane during the waits below and the file must still
    // go to the one selected now.
    const QString paneId = *m_selection.paneId();
    if (!fileURL.isLocalFile() || !QFileInfo(fileURL.toLocalFile()).isReadable()) {
        refuse(DroppedFileRejection::of(Kind::Unreadable));
        co_return false;
    }
    const std::shared_ptr<RelayPaneSource> source = m_machine.remoteSource();
    // The upload needs both the daemon id and the source. Having just one of them gives
    // TransportUnavailable, having neither gives DeliveryFailed.
    if (!m_machine.remoteDaemonId() || !source) {
        // A pane of this machine takes files by their staged path instead.
        refuse(DroppedFileRejection::of(m_machine.remoteDaemonId() || source ? Kind::TransportUnavailable
                                                                             : Kind::DeliveryFailed));
        co_return false;
    }
    // Spares reading a file that is already too large. The reader gets the limit as well, because
    // the file can change in between.
    if (const auto tooLarge = DroppedFileRouting::uploadSizeRejection(fileURL)) {
        refuse(*tooLarge);
        co_return false;
    }
    // Read off the main thread: a regular file only, and never past the limit.
    const OutsideFileReader::Result read =
        co_await OutsideFileReader::read(fileURL.toLocalFile(), DroppedFileRouting::uploadLimitBytes);
    if (!self)
        co_return false;
    if (!read.ok()) {
        switch (read.kind) {
        case OutsideFileReader::Result::Kind::Missing:
            refuse(DroppedFileRejection::of(Kind::FileGone));
            break;
        case OutsideFileReader::Result::Kind::TooLarge:
            refuse(DroppedFileRejection::tooLarge(read.size));
            break;
        default:
            refuse(DroppedFileRejection::of(Kind::Unreadable));
            break;
        }
        co_return false;
    }
    m_composer.setSending(true);
    m_composer.setComposerError(std::nullopt);
    RelayPaneSource::Progress onProgress;
    if (progressGeneration) {
        // Posts the report to the event loop instead of applying it inside the sender's callback.
        // `self` is tested again in the posted call, as the object may be destroyed between the
        // two.
        onProgress = [self, generation = *progressGeneration](double fraction) {
            if (!self)
                return;
            QMetaObject::invokeMethod(
                self.data(),
                [self, generation, fraction] {
                    if (self)
                        self->updateLocalUploadProgress(fraction, generation);
                },
                Qt::QueuedConnection);
        };
    }
    // The outcome is kept in locals, so that nothing of this object is touched before the `self`
    // test after the send.
    std::optional<FileSendResult> result;
    std::optional<DroppedFileRejection> rejection;
    try {
        result = co_await source->sendFileData(paneId, fileURL.fileName(), read.bytes, QString(),
                                               std::move(onProgress));
    } catch (const RelayPaneRemoteError &error) {
        rejection = DroppedFileRouting::fileDeliveryRejection(error);
    } catch (...) {
        rejection = DroppedFileRejection::of(Kind::SendFailed);
    }
    if (!self)
        co_return false;
    // A send that returns normally can still report failure through `ok`.
    if (!rejection && result && !result->ok)
        rejection = DroppedFileRejection::of(Kind::DeliveryFailed);
    if (rejection) {
        refuse(*rejection);
        m_composer.setSending(false);
        co_return false;
    }
    // The pane the file went to, which may no longer be the selected one.
    m_selection.remember(paneId);
    m_content.setActivity(PaneContentStore::Activity::Running);
    m_content.kickImmediateCapture();
    m_composer.setSending(false);
    co_return true;
}

std::optional<AttachmentTransfers::InsertFailure> AttachmentTransfers::insertAttachmentPaths(const QString &text,
                                                                                            const QString &paneId)
{
    // The text is meant for one pane; if the user has moved on, it must not be typed into another.
    if (!m_selection.paneId() || *m_selection.paneId() != paneId)
        return InsertFailure::PaneChanged;
    const AttachmentInput::Kind wanted = m_autoFit.chatModeActive() ? AttachmentInput::Kind::Composer
                                                                    : AttachmentInput::Kind::Terminal;
    // A copy: an input may unregister itself while it takes the text.
    const QHash<QUuid, AttachmentInput> inputs = m_inputs;
    // An input without a pane id fits any pane. One that answers false is passed over and the next
    // is tried. QHash has no defined order, so do not rely on which matching input is asked first.
    for (const AttachmentInput &input : inputs) {
        if (input.kind != wanted || (input.paneId && *input.paneId != paneId) || !input.insert)
            continue;
        if (input.insert(text))
            return std::nullopt;
    }
    return InsertFailure::InputUnavailable;
}

QString AttachmentTransfers::rejectionText(const DroppedFileRejection &rejection) const
{
    QVariantList values;
    for (const QString &value : rejection.arguments(m_language.locale()))
        values.append(value);
    return m_language.format(rejection.key(), values);
}
