/*
 * Takes files and images that are dropped or pasted on the terminal and brings them to the
 * selected pane. Each delivery records its target when it arrives and has a transfer on the viewer
 * model, which ends, fails or is cancelled. File deliveries and local images wait their turn in
 * the model's queue. For this machine they are copied by the stager and their quoted paths
 * inserted as input; for another machine a file is uploaded and images go through the image
 * controller. The handler or model may vanish during any wait, so the coroutines check both again
 * after it.
 */
#include "TerminalFileDropHandler.h"

#include "ImageAttachmentController.h"
#include "LargeFolderQuestion.h"
#include "LocalPaneUploadStager.h"
#include "PasteboardRouter.h"
#include "PastedImageLoader.h"

#include <Foundation/LanguageManager.h>
#include <LiveTerminal/MacImageCompressor.h>
#include <LiveTerminal/PastedImageFolder.h>
#include <Panes/TerminalViewerModel.h>
#include <Platform/AtomicFileWriter.h>
#include <Platform/SignalWait.h>
#include <TerminalViewerCore/DroppedFileRejection.h>
#include <TerminalViewerCore/DroppedFileRouting.h>
#include <TerminalViewerCore/RelayPaneSource.h>
#include <WireCore/ThreadHandOff.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QMimeData>
#include <QTemporaryDir>
#include <QVariant>
#include <QtConcurrent>

#include <QCoroFuture>

#include <chrono>
#include <exception>
#include <variant>

namespace {

using Rejection = DroppedFileRejection;
using StagingError = LocalPaneUploadStager::Error;

// The local file locations among dropped URLs.
QList<QUrl> fileLocations(const QList<QUrl> &urls)
{
    // A file URL with an empty path is left out too, since it names nothing to copy.
    QList<QUrl> files;
    for (const QUrl &url : urls)
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files.append(url);
    return files;
}

bool carriesImageData(const QMimeData &mime)
{
    if (mime.hasImage())
        return true;
    const QStringList formats = mime.formats();
    return std::any_of(formats.begin(), formats.end(),
                       [](const QString &format) { return format.startsWith(QLatin1String("image/")); });
}

// A copy of what a QML drag or drop event carries.
std::shared_ptr<QMimeData> mimeOfDragEvent(const QObject *event)
{
    // The result is never null; a missing event gives empty data, which the callers take as
    // nothing to deliver.
    auto mime = std::make_shared<QMimeData>();
    if (!event)
        return mime;
    const QStringList formats = event->property("formats").toStringList();
    for (const QString &format : formats) {
        QByteArray data;
        // The call fails when the named return type is not the method's own, so a QByteArray is
        // tried first and a QVariant second. If both fail, the format is kept with empty data, and
        // its name still shows in the list of formats.
        if (!QMetaObject::invokeMethod(const_cast<QObject *>(event), "getDataAsArrayBuffer",
                                       Q_RETURN_ARG(QByteArray, data), Q_ARG(QString, format))) {
            QVariant value;
            if (QMetaObject::invokeMethod(const_cast<QObject *>(event), "getDataAsArrayBuffer",
                                          Q_RETURN_ARG(QVariant, value), Q_ARG(QString, format)))
                data = value.toByteArray();
        }
        mime->setData(format, data);
        // Qt's own image format is decoded here, so that hasImage() and imageData() work on the
        // copy as they would on the original.
        if (format == QLatin1String("application/x-qt-image")) {
            const QImage image = QImage::fromData(data);
            if (!image.isNull())
                mime->setImageData(image);
        }
    }
    const QVariant urls = event->property("urls");
    // URLs already set from the formats win. Otherwise the event's property is read as a list of
    // URLs or, when that comes out empty, as a list of variants converted one by one.
    if (!mime->hasUrls() && urls.isValid()) {
        QList<QUrl> list = urls.value<QList<QUrl>>();
        if (list.isEmpty())
            for (const QVariant &url : urls.toList())
                list.append(url.toUrl());
        if (!list.isEmpty())
            mime->setUrls(list);
    }
    return mime;
}

// A delivery for another machine as the file system tells it.
struct ClassifiedDelivery {
    DroppedFileRouting::Content content;
    std::optional<DroppedFileRejection> tooLarge;  // a file over the upload limit
};

// Runs `work` on the thread pool; a staging error comes back as its value.
template<typename Result, typename Work>
QCoro::Task<std::variant<Result, StagingError>> offThread(Work work)
{
    // Exceptions are turned into values on the worker, so the caller tells success from failure
    // with get_if after the wait. A staging error keeps its kind, by which its text is chosen
    // later; another standard exception becomes a FileSystem error with its own message.
    co_return co_await QtConcurrent::run([work = std::move(work)]() -> std::variant<Result, StagingError> {
        try {
            return work();
        } catch (const StagingError &error) {
            return error;
        } catch (const std::exception &error) {
            return StagingError{LocalPaneUploadStager::ErrorKind::FileSystem, QString::fromLocal8Bit(error.what())};
        }
    });
}

} // namespace

TerminalFileDropHandler::TerminalFileDropHandler(QObject *parent) : QObject(parent)
{
    // A delivery that is still waiting when the application quits may not get to its own clean-up,
    // so the folders of pasted images are removed here.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            for (const auto &folder : m_pasteFolders)
                folder->remove();
            m_pasteFolders.clear();
        });
}

TerminalFileDropHandler::~TerminalFileDropHandler()
{
    // A question still open counts as declined; the delivery waiting on it
    // finds the handler gone and ends.
    if (LargeFolderQuestion *question = m_question)
        QMetaObject::invokeMethod(question, [question] { question->answer(false); }, Qt::QueuedConnection);
}

void TerminalFileDropHandler::setViewerModel(TerminalViewerModel *model)
{
    if (model == m_model)
        return;
    // The former model may live on, and its signals must not reach this handler any more.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (m_model)
        connect(m_model, &TerminalViewerModel::remoteTargetChanged, this, &TerminalFileDropHandler::destinationChanged);
    Q_EMIT viewerModelChanged();
    // The destination is derived from the model, so a new model can change it without a signal of
    // its own.
    Q_EMIT destinationChanged();
}

void TerminalFileDropHandler::setImageController(ImageAttachmentController *controller)
{
    if (controller == m_images)
        return;
    m_images = controller;
    Q_EMIT imageControllerChanged();
}

TerminalFileDropHandler::Destination TerminalFileDropHandler::destination() const
{
    if (!m_model)
        return Destination::Local;
    // Converted by number: both Destination enums must list the same values in the same order.
    return Destination(int(DroppedFileRouting::destination(m_model->remoteSource() != nullptr,
                                                          m_model->remoteDaemonId().has_value())));
}

TerminalFileDropHandler::Target TerminalFileDropHandler::currentTarget() const
{
    if (!m_model)
        return {};
    // A snapshot, taken when a delivery arrives and carried through its waits. It notes only
    // whether there is a remote source, not which one, so it does not keep the source alive.
    return Target{m_model->selectedPaneId(), m_model->remoteDaemonId(), m_model->remoteSource() != nullptr};
}

bool TerminalFileDropHandler::stillSelected(const Target &target) const
{
    // Pane, daemon and the presence of a remote source must all be as they were. Switching away
    // and back again therefore counts as still selected.
    return m_model && currentTarget() == target;
}

LanguageManager &TerminalFileDropHandler::language() const
{
    // A language manager given to this handler comes before the shared one; stager() chooses in
    // the same way.
    return m_language ? *m_language : LanguageManager::shared();
}

const LocalPaneUploadStager &TerminalFileDropHandler::stager() const
{
    return m_stager ? *m_stager : LocalPaneUploadStager::live();
}

QString TerminalFileDropHandler::text(const char *key) const
{
    return language().L(QString::fromLatin1(key));
}

QString TerminalFileDropHandler::textWith(const char *key, const QString &value) const
{
    return language().format(QString::fromLatin1(key), {value});
}

void TerminalFileDropHandler::fail(const QUuid &generation, const QString &message)
{
    // Without a model there is no transfer left to mark, so the message is dropped.
    if (m_model)
        m_model->failAttachmentTransfer(generation, message);
}

// --- Names -----------------------------------------------------------------------

QString TerminalFileDropHandler::dropTransferName(const QList<QUrl> &fileUrls, qsizetype imageItems)
{
    const qsizetype count = fileUrls.size() + imageItems;
    // A count of one can come from the image instead of a file, so the list is tested before
    // first(). One file "/tmp/a.txt" gives "a.txt", an image alone "attachment", and two files
    // give "2 files".
    if (count == 1)
        return fileUrls.isEmpty() ? QStringLiteral("attachment") : QFileInfo(fileUrls.first().toLocalFile()).fileName();
    return QString::number(count) + QStringLiteral(" files");
}

QString TerminalFileDropHandler::urlTransferName(const QList<QUrl> &urls)
{
    if (urls.size() == 1)
        return urls.first().fileName();
    return QString::number(urls.size()) + QStringLiteral(" files");
}

QString TerminalFileDropHandler::imagesTransferName(qsizetype count)
{
    return count == 1 ? QStringLiteral("image.png") : QString::number(count) + QStringLiteral(" images");
}

// --- Entry points ----------------------------------------------------------------

bool TerminalFileDropHandler::accepts(QObject *dragEvent) const
{
    // Asks the same questions about the content as handleMime, so that a drag shown as accepted is
    // also taken when dropped, provided a model is set.
    const std::shared_ptr<QMimeData> mime = mimeOfDragEvent(dragEvent);
    return !fileLocations(mime->urls()).isEmpty() || carriesImageData(*mime);
}

bool TerminalFileDropHandler::handleDrop(QObject *dropEvent)
{
    return handleMime(*mimeOfDragEvent(dropEvent));
}

bool TerminalFileDropHandler::handleMime(const QMimeData &mime)
{
    const QList<QUrl> urls = mime.hasUrls() ? mime.urls() : QList<QUrl>{};
    const bool hasImage = carriesImageData(mime);
    qInfo("VorlixDrop[ii]: handleProviders count=%d types=%s", int(urls.size() + (hasImage ? 1 : 0)),
          qPrintable(mime.formats().join(QLatin1Char(','))));
    const QList<QUrl> files = fileLocations(urls);
    // False means that no transfer was begun and nothing was taken.
    if (!m_model || (files.isEmpty() && !hasImage))
        return false;

    // Recorded before the images load, because the user can select another pane meanwhile.
    const Target target = currentTarget();
    const QUuid generation = m_model->beginAttachmentTransfer(dropTransferName(files, hasImage ? 1 : 0));
    if (!files.isEmpty()) {
        // Image data without a file location is left out of a drop that holds files.
        deliver(files, generation);
        return true;
    }
    // The loading goes on after this call returns, when the caller's data may be gone, so it gets
    // a copy of its own. The image is set apart from the formats, as it is held as a variant and
    // not as bytes.
    auto copy = std::make_shared<QMimeData>();
    for (const QString &format : mime.formats())
        copy->setData(format, mime.data(format));
    if (mime.hasImage())
        copy->setImageData(mime.imageData());
    loadDroppedImages(copy, generation, target);
    return true;
}

bool TerminalFileDropHandler::pasteClipboard()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard && handleLocalPaste(clipboard->mimeData(QClipboard::Clipboard));
}

bool TerminalFileDropHandler::handleLocalPaste(const QMimeData *mime)
{
    if (!m_model)
        return false;
    // A null payload is classified as Empty and so returns false, like text, which this handler
    // leaves to its caller.
    const PasteboardRouter::Content content = PasteboardRouter::classify(mime);
    switch (content.kind) {
    case PasteboardRouter::Content::Kind::Files:
        // No transfer is passed along; deliverNow begins one when the delivery's turn comes. A
        // drop, in contrast, begins its transfer at once.
        deliver(content.urls);
        return true;
    case PasteboardRouter::Content::Kind::Image: {
        const Target target = currentTarget();
        if (target.isLocal()) {
            stagePastedImages(content.images);
            return true;
        }
        // Another machine: the images go to the pane's pending ones and are
        // sent at once, outside the delivery queue.
        const QUuid generation = m_model->beginAttachmentTransfer(imagesTransferName(content.images.size()));
        sendImagesRemotely(content.images, generation, target,
                           text("macos.terminal_drop.error.image_upload_failed"));
        return true;
    }
    case PasteboardRouter::Content::Kind::Text:
    case PasteboardRouter::Content::Kind::Empty:
        return false;
    }
    return false;
}

void TerminalFileDropHandler::deliverUrls(const QList<QUrl> &urls)
{
    if (!urls.isEmpty())
        deliver(urls);
}

QCoro::Task<> TerminalFileDropHandler::deliver(QList<QUrl> urls, std::optional<QUuid> generation)
{
    if (!m_model)
        co_return;
    // Fixed when the delivery is queued, not when it runs: earlier deliveries can take long, and
    // the files belong to the pane that was selected at this moment.
    const Target target = currentTarget();
    QPointer<TerminalFileDropHandler> self(this);
    // The queue can outlive the handler, so the queued work holds a guarded pointer and does
    // nothing once the handler is gone.
    co_await m_model->deliverAttachmentInOrder([self, urls, generation, target]() -> QCoro::Task<> {
        if (self)
            co_await self->deliverNow(urls, generation, target);
    });
}

QCoro::Task<> TerminalFileDropHandler::stagePastedImages(QList<QImage> images, std::optional<QUuid> generation)
{
    // Passes on the inner task. Callers that have already recorded a target use queuePastedImages
    // directly, since the selection may have changed since then.
    return queuePastedImages(std::move(images), generation, currentTarget());
}

QCoro::Task<> TerminalFileDropHandler::queuePastedImages(QList<QImage> images, std::optional<QUuid> generation,
                                                         Target target)
{
    if (!m_model)
        co_return;
    QPointer<TerminalFileDropHandler> self(this);
    co_await m_model->deliverAttachmentInOrder([self, images, generation, target]() -> QCoro::Task<> {
        if (self)
            co_await self->stagePastedImagesNow(images, generation, target);
    });
}

void TerminalFileDropHandler::answerLargeFolderQuestion(bool copy)
{
    // Without an open question the answer is ignored.
    if (m_question)
        m_question->answer(copy);
}

QStringList TerminalFileDropHandler::pasteFolders() const
{
    QStringList paths;
    for (const auto &folder : m_pasteFolders)
        paths.append(folder->path());
    return paths;
}

// --- One delivery ------------------------------------------------------------------

QCoro::Task<> TerminalFileDropHandler::deliverNow(QList<QUrl> urls, std::optional<QUuid> generation, Target target)
{
    if (!m_model)
        co_return;
    // A drop brings the transfer it has already begun; a paste or deliverUrls gets its own here,
    // named after the files.
    const QUuid transfer = generation ? *generation : m_model->beginAttachmentTransfer(urlTransferName(urls));
    if (target.isLocal()) {
        // The local way does not ask whether the pane is still selected. It checks after the
        // copying, when the paths are about to be inserted.
        co_await stageLocally(urls, transfer, target);
        co_return;
    }
    // Another machine: only to the pane the delivery was queued for.
    if (!stillSelected(target)) {
        fail(transfer, text("macos.terminal_drop.error.pane_changed"));
        co_return;
    }
    // The file system is asked off the main thread (a file's type may be read from its content).
    QPointer<TerminalFileDropHandler> self(this);
    const ClassifiedDelivery classified = co_await QtConcurrent::run([urls] {
        ClassifiedDelivery delivery{DroppedFileRouting::classify(urls), std::nullopt};
        // Only a plain file is measured against the upload limit; an image has its own size limit
        // in the loader.
        if (delivery.content.kind == DroppedFileRouting::Content::Kind::File)
            delivery.tooLarge = DroppedFileRouting::uploadSizeRejection(delivery.content.url);
        return delivery;
    });
    if (!self || !m_model)
        co_return;
    const DroppedFileRouting::Content &content = classified.content;
    switch (content.kind) {
    case DroppedFileRouting::Content::Kind::Rejected:
        fail(transfer, m_model->attachments()->rejectionText(*content.rejection));
        co_return;
    case DroppedFileRouting::Content::Kind::File:
        // An upload needs both the daemon's id and its relay source; a target recorded while one
        // of them was missing cannot take a file.
        if (!target.daemonId || !target.hasRemoteSource) {
            fail(transfer, m_model->attachments()->rejectionText(Rejection::of(Rejection::Kind::TransportUnavailable)));
            co_return;
        }
        if (classified.tooLarge) {
            fail(transfer, m_model->attachments()->rejectionText(*classified.tooLarge));
            co_return;
        }
        // The upload runs on its own; the next delivery need not wait for it.
        uploadFile(content.url, transfer, target);
        co_return;
    case DroppedFileRouting::Content::Kind::Image: {
        const std::optional<QImage> image = co_await PastedImageLoader::loadImage(content.url);
        // Loading is a second wait, so the earlier check of handler and model no longer holds.
        if (!self || !m_model)
            co_return;
        if (!image) {
            fail(transfer, m_model->attachments()->rejectionText(Rejection::of(Rejection::Kind::ImageLoadFailed)));
            co_return;
        }
        // Not awaited, like the file upload, so a slow send does not hold up the queue. The
        // failure text is made now and passed along.
        sendImagesRemotely({*image}, transfer, target,
                           m_model->attachments()->rejectionText(Rejection::of(Rejection::Kind::SendFailed)));
        co_return;
    }
    }
}

QCoro::Task<> TerminalFileDropHandler::uploadFile(QUrl url, QUuid generation, Target target)
{
    QPointer<TerminalFileDropHandler> self(this);
    QPointer<TerminalViewerModel> model = m_model;
    // Asked again, because classifying the file took a wait in which the selection could change.
    if (!model || !stillSelected(target)) {
        fail(generation, text("macos.terminal_drop.error.pane_changed"));
        co_return;
    }
    const bool sent = co_await model->sendDroppedFile(url, generation);
    if (!self || !model)
        co_return;
    if (sent && target.paneId) {
        // The message is recorded under the pane the file was sent to, even if another one is
        // selected by now.
        model->recordSentMessage(*target.paneId, url.toLocalFile());
        model->endLocalUpload(generation);
        co_return;
    }
    // The composer's own error is the more exact reason; the general text is used only when it has
    // none.
    fail(generation, model->composer()->composerError().value_or(
                         model->attachments()->rejectionText(Rejection::of(Rejection::Kind::SendFailed))));
}

QCoro::Task<> TerminalFileDropHandler::loadDroppedImages(std::shared_ptr<QMimeData> mime, QUuid generation,
                                                         Target target)
{
    QPointer<TerminalFileDropHandler> self(this);
    // The shared pointer is a parameter of this coroutine, which keeps the data alive through the
    // loading.
    const QList<QImage> images = co_await PastedImageLoader::loadImages(*mime);
    if (!self || !m_model)
        co_return;
    if (images.isEmpty()) {
        fail(generation, m_model->attachments()->rejectionText(Rejection::of(Rejection::Kind::ImageLoadFailed)));
        co_return;
    }
    if (target.isLocal()) {
        // Local images join the queue only now, once they are loaded, but with the target of the
        // drop and the transfer begun there.
        co_await queuePastedImages(images, generation, target);
        co_return;
    }
    sendImagesRemotely(images, generation, target,
                       m_model->attachments()->rejectionText(Rejection::of(Rejection::Kind::SendFailed)));
}

QCoro::Task<> TerminalFileDropHandler::sendImagesRemotely(QList<QImage> images, QUuid generation, Target target,
                                                          QString failureText)
{
    QPointer<TerminalFileDropHandler> self(this);
    // Model and controller are held on their own, so that the send goes on with the same pair even
    // if the handler is given others during the wait.
    QPointer<TerminalViewerModel> model = m_model;
    QPointer<ImageAttachmentController> controller = m_images;
    if (!model)
        co_return;
    if (!target.paneId) {
        fail(generation, model->attachments()->rejectionText(Rejection::of(Rejection::Kind::NoPaneSelected)));
        co_return;
    }
    // Never through this machine's daemon to a pane of another machine.
    if (!model->remoteSource()) {
        fail(generation, model->attachments()->rejectionText(Rejection::of(Rejection::Kind::TransportUnavailable)));
        co_return;
    }
    // The images belong to the pane (and machine) they were dropped on.
    if (!controller || !stillSelected(target)) {
        fail(generation, text("macos.terminal_drop.error.pane_changed"));
        co_return;
    }
    // The target is set before the images are added, so that they join the pending images of the
    // pane they were meant for and not those of a pane set earlier.
    controller->setTarget(ImageAttachmentController::machineIdFor(target.daemonId), *target.paneId);
    for (const QImage &image : images)
        controller->addImage(image);
    // In chat mode nothing is sent from here: the images are left with the controller, and the
    // transfer is over as soon as they are added.
    if (model->chatModeActive()) {
        model->endLocalUpload(generation);
        co_return;
    }
    // Holds a share of the source through the wait, since send() gets only a plain pointer and the
    // model may drop its own.
    const std::shared_ptr<RelayPaneSource> sender = model->remoteSource();
    const bool sent = co_await controller->send(*target.paneId, QString(), sender.get());
    if (!self || !model)
        co_return;
    if (sent) {
        model->endLocalUpload(generation);
        co_return;
    }
    const QString reason = controller ? controller->lastErrorText() : QString();
    // The controller's own reason is preferred; the caller's text serves when the controller is
    // gone or reports no error.
    fail(generation, controller && controller->hasError() ? reason : failureText);
}

// --- This machine -------------------------------------------------------------------

QCoro::Task<> TerminalFileDropHandler::stageLocally(QList<QUrl> urls, QUuid generation, Target target)
{
    QPointer<TerminalFileDropHandler> self(this);
    if (!m_model)
        co_return;
    if (!target.paneId) {
        fail(generation, m_model->attachments()->rejectionText(Rejection::of(Rejection::Kind::NoPaneSelected)));
        co_return;
    }
    const QString paneId = *target.paneId;
    // Worker threads use this plain pointer, so the stager must outlive both passes below.
    const LocalPaneUploadStager *usedStager = &stager();
    // Uses the handler itself, so it may be called only after the check that follows each wait.
    auto describe = [this](const StagingError &error) {
        switch (error.kind) {
        case LocalPaneUploadStager::ErrorKind::InvalidSource:
            return textWith("macos.local_upload.failed", text("macos.local_upload.error.invalid_source"));
        case LocalPaneUploadStager::ErrorKind::DirectoryCycle:
            return textWith("macos.local_upload.failed", text("macos.local_upload.error.directory_cycle"));
        case LocalPaneUploadStager::ErrorKind::TooManyEntries:
            return textWith("macos.local_upload.failed",
                            textWith("macos.local_upload.error.too_many_items",
                                     language().locale().toString(qlonglong(LocalPaneUploadStager::maxEntries))));
        case LocalPaneUploadStager::ErrorKind::FileSystem:
            break;
        }
        return textWith("macos.local_upload.failed", error.message);
    };

    const auto inspection =
        co_await offThread<LocalPaneUploadStager::Inspection>([usedStager, urls] { return usedStager->inspect(urls); });
    if (!self || !m_model)
        co_return;
    if (const auto *error = std::get_if<StagingError>(&inspection)) {
        fail(generation, describe(*error));
        co_return;
    }
    // A large copy asks first: by its bytes, or by its entries (links inside
    // a folder can multiply a small tree).
    const auto &measured = std::get<LocalPaneUploadStager::Inspection>(inspection);
    std::optional<QString> largeCopy;
    // Bytes are tested first and only one question is asked; a folder exactly at either limit is
    // copied without one.
    if (measured.folderBytes > largeFolderBytes)
        largeCopy = textWith("macos.local_upload.large_folder_body",
                             DroppedFileRejection::byteCountText(measured.folderBytes, language().locale()));
    else if (measured.folderEntries > largeFolderEntries)
        largeCopy = textWith("macos.local_upload.many_items_body",
                             language().locale().toString(qlonglong(measured.folderEntries)));
    if (largeCopy) {
        const QMetaMethod asked = QMetaMethod::fromSignal(&TerminalFileDropHandler::largeFolderQuestion);
        // With nobody listening, no answer could come and the delivery would block the queue until
        // the timeout, so it fails at once.
        if (!isSignalConnected(asked)) {
            fail(generation, textWith("macos.local_upload.failed", text("macos.local_upload.error.no_window")));
            co_return;
        }
        const bool copy = co_await askAboutLargeFolder(*largeCopy);
        if (!self || !m_model)
            co_return;
        if (!copy) {
            // Declining is the user's choice, so the transfer is cancelled and not shown as
            // failed.
            m_model->cancelAttachmentTransfer(generation);
            co_return;
        }
    }

    QPointer<TerminalViewerModel> model = m_model;
    // Called on the worker while copying. The update is posted to the application's thread, and
    // only there is the model looked at, as a guarded pointer must not be tested while another
    // thread may destroy its object.
    auto progress = [model, generation](double fraction) {
        ThreadHandOff::post(QCoreApplication::instance(), [model, generation, fraction] {
            if (model)
                model->updateLocalUploadProgress(fraction, generation);
        });
    };
    const auto staged = co_await offThread<QList<QUrl>>([usedStager, urls, paneId, progress] {
        QList<QUrl> copies = usedStager->stage(urls, paneId, progress);
        // Expired uploads are cleared on the same worker, after the new copies are made, so the
        // main thread does not wait for the disk.
        usedStager->cleanExpired(QDateTime::currentDateTimeUtc());
        return copies;
    });
    if (!self || !m_model)
        co_return;
    if (const auto *error = std::get_if<StagingError>(&staged)) {
        fail(generation, describe(*error));
        co_return;
    }
    // The copies stay in the uploads whatever happens next.
    if (m_model->remoteDaemonId() || m_model->remoteSource()) {
        fail(generation, text("macos.local_upload.not_inserted_pane_changed"));
        co_return;
    }
    const QString input = LocalPaneUploadStager::quotedInput(std::get<QList<QUrl>>(staged));
    const auto failure = m_model->insertAttachmentPaths(input, paneId);
    // The optional holds the failure, so an empty one means the paths were inserted. The pane id
    // goes along with the call, which can report that the pane has changed.
    if (!failure)
        m_model->endLocalUpload(generation);
    else if (*failure == TerminalViewerModel::InsertFailure::PaneChanged)
        fail(generation, text("macos.local_upload.not_inserted_pane_changed"));
    else
        fail(generation, text("macos.local_upload.not_inserted_input_unavailable"));
}

QCoro::Task<bool> TerminalFileDropHandler::askAboutLargeFolder(QString body)
{
    // Owned here, not by the handler, so that the wait ends even when the handler goes.
    auto question = std::shared_ptr<LargeFolderQuestion>(
        new LargeFolderQuestion(text("macos.local_upload.large_folder_title"), body, text("macos.local_upload.copy"),
                                text("macos.local_upload.cancel")),
        [](LargeFolderQuestion *made) { made->deleteLater(); });
    QPointer<TerminalFileDropHandler> self(this);
    // Set before the signal, so that a slot which answers right away through
    // answerLargeFolderQuestion finds the question.
    m_question = question.get();
    Q_EMIT largeFolderQuestion(question.get());
    // A slot may have answered during the signal. Waiting then would miss the answer that was
    // already given and last until the timeout.
    if (!question->isAnswered())
        co_await SignalWait(question.get(), &LargeFolderQuestion::answered, std::chrono::milliseconds(questionTimeoutMs));
    if (!self)
        co_return false;
    // Cleared only if it is still this question, so that a later one is not lost.
    if (m_question == question.get())
        m_question = nullptr;
    Q_EMIT questionClosed();
    // No answer in time counts as declined.
    co_return question->givenAnswer().value_or(false);
}

QCoro::Task<> TerminalFileDropHandler::stagePastedImagesNow(QList<QImage> images, std::optional<QUuid> generation,
                                                            Target target)
{
    QPointer<TerminalFileDropHandler> self(this);
    if (!m_model)
        co_return;
    const QUuid transfer = generation ? *generation : m_model->beginAttachmentTransfer(imagesTransferName(images.size()));

    // A private folder of its own; it goes when the staging is over.
    const QString base = PastedImageFolder::privateBase();
    // QTemporaryDir creates just the last folder of its path, so the base has to exist first.
    AtomicFileWriter::ensureFolder(base, 0700);
    auto folder = std::make_shared<QTemporaryDir>(base + QStringLiteral("/vorlix-paste-XXXXXX"));
    if (!folder->isValid()) {
        fail(transfer, textWith("macos.local_upload.failed", folder->errorString()));
        co_return;
    }
    // Shared with this coroutine: the set lets the quit handler remove the folder, while the
    // coroutine can still remove it when the handler is gone.
    m_pasteFolders.insert(folder);
    const QString path = folder->path();
    const auto written = co_await offThread<QList<QUrl>>([images, path] {
        QList<QUrl> files;
        int n = 0;
        for (const QImage &image : images) {
            const QByteArray png = MacImageCompressor::encoded(image, "png");
            // One image that cannot be encoded ends the whole batch, so no partial set of images
            // is delivered.
            if (png.isEmpty())
                throw StagingError{LocalPaneUploadStager::ErrorKind::InvalidSource, {}};
            // The number is raised before use, so two images become image-1.png and image-2.png,
            // in the order they were pasted.
            const QString file = path + QStringLiteral("/image-") + QString::number(++n) + QStringLiteral(".png");
            if (const auto result = AtomicFileWriter::write(file, png, 0600, 0700); !result)
                throw StagingError{LocalPaneUploadStager::ErrorKind::FileSystem, result.errorText};
            files.append(QUrl::fromLocalFile(file));
        }
        return files;
    });
    // A block and not an early return, so that the folder below is removed on each way out of it.
    if (self && m_model) {
        if (const auto *error = std::get_if<StagingError>(&written))
            fail(transfer, error->kind == LocalPaneUploadStager::ErrorKind::InvalidSource
                               ? text("macos.local_upload.error.invalid_source")
                               : error->message);
        else
            co_await stageLocally(std::get<QList<QUrl>>(written), transfer, target);
    }
    folder->remove();
    if (self)
        m_pasteFolders.erase(folder);
}
