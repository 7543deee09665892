/*
 * Gathers a note and a few images and hands them to the board store when sent. Pastes, picked
 * files and drops are turned into QImages that all pass through appendImages(), which keeps the
 * limit, while pasted text goes to the note. send() encodes copies of the images on a pool thread
 * with m_preparing set, then asks the store to reopen the task and emits sent(). Both coroutines
 * hold the composer by QPointer, because it can be destroyed while they wait.
 */
#include "SendBackComposer.h"

#include "MacTaskBoardStore.h"

#include <Foundation/LanguageManager.h>
#include <LiveTerminal/MacImageCompressor.h>
#include <TerminalViewer/PasteboardRouter.h>
#include <TerminalViewer/PastedImageLoader.h>

#include <QClipboard>
#include <QCoroFuture>
#include <QGuiApplication>
#include <QMimeData>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// What a QML drop event carries: its file locations and any image data.
std::unique_ptr<QMimeData> mimeOfDropEvent(QObject *event)
{
    auto mime = std::make_unique<QMimeData>();
    if (!event)
        return mime;
    for (const QString &format : event->property("formats").toStringList()) {
        if (!format.startsWith(QLatin1String("image/")) && format != QLatin1String("application/x-qt-image"))
            continue;
        QVariant value;
        if (!QMetaObject::invokeMethod(event, "getDataAsArrayBuffer", Q_RETURN_ARG(QVariant, value),
                                       Q_ARG(QString, format)))
            continue;
        const QImage image = QImage::fromData(value.toByteArray());
        // The first image that decodes is kept. A drop can offer one picture in several formats,
        // and the later ones must not replace it or count as further images.
        if (!image.isNull() && !mime->hasImage())
            mime->setImageData(image);
    }
    QList<QUrl> urls;
    const QVariant list = event->property("urls");
    for (const QVariant &url : list.toList())
        urls.append(url.toUrl());
    if (!urls.isEmpty())
        mime->setUrls(urls);
    return mime;
}

} // namespace

void SendBackComposer::setStore(MacTaskBoardStore *store)
{
    if (m_store == store)
        return;
    m_store = store;
    Q_EMIT storeChanged();
}

void SendBackComposer::setTaskId(const QString &taskId)
{
    if (m_taskId == taskId)
        return;
    m_taskId = taskId;
    Q_EMIT taskIdChanged();
}

void SendBackComposer::setNote(const QString &note)
{
    // The equality check, here as in the other setters, ends a two-way QML binding after one round
    // instead of letting it signal back and forth.
    if (m_note == note)
        return;
    m_note = note;
    Q_EMIT noteChanged();
}

void SendBackComposer::setAttachError(const std::optional<QString> &error)
{
    if (m_attachError == error)
        return;
    m_attachError = error;
    Q_EMIT attachErrorChanged();
}

void SendBackComposer::setPreparing(bool preparing)
{
    if (m_preparing == preparing)
        return;
    m_preparing = preparing;
    Q_EMIT preparingChanged();
}

// Fills the free places and leaves out the rest: with 3 images held and 2 valid ones given, the
// first is added and the second dropped. Null images take no place. imagesChanged comes at most
// once a call, after the whole list is in.
void SendBackComposer::appendImages(const QList<QImage> &images)
{
    bool added = false;
    for (const QImage &image : images) {
        if (m_images.size() >= limit)
            break;
        if (image.isNull())
            continue;
        m_images.append(image);
        added = true;
    }
    if (added)
        Q_EMIT imagesChanged();
}

void SendBackComposer::paste()
{
    // A send in progress already holds its own copies of the note and images, so a paste now would
    // not be part of it.
    if (m_preparing)
        return;
    const QClipboard *clipboard = QGuiApplication::clipboard();
    pasteFrom(clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr);
}

void SendBackComposer::pasteFrom(const QMimeData *mime)
{
    const PasteboardRouter::Content content = PasteboardRouter::classify(mime);
    switch (content.kind) {
    case PasteboardRouter::Content::Kind::Files: {
        QList<QImage> images;
        for (const QUrl &url : content.urls) {
            // Counts the held and the newly read images together, so no file is decoded that could
            // not be attached. With 2 held, reading stops after two good files; an unreadable one
            // does not count, and a later file can take its place.
            if (m_images.size() + images.size() >= limit)
                break;
            // For a URL that is not a local file, toLocalFile() is empty, which gives a null image
            // that is skipped like any unreadable file.
            const QImage image(url.toLocalFile());
            if (!image.isNull())
                images.append(image);
        }
        appendImages(images);
        setAttachError(std::nullopt);
        return;
    }
    case PasteboardRouter::Content::Kind::Image:
        appendImages(content.images);
        setAttachError(std::nullopt);
        return;
    case PasteboardRouter::Content::Kind::Text:
        // The note changes before focus is requested, so a handler that moves the cursor already
        // sees the full text.
        setNote(m_note + content.text);
        Q_EMIT noteFocusRequested();
        return;
    case PasteboardRouter::Content::Kind::Empty:
        return;
    }
}

// Reads the files before returning, under the same limit as a paste, but leaves the error line as
// it is.
void SendBackComposer::addImageFiles(const QList<QUrl> &urls)
{
    QList<QImage> images;
    for (const QUrl &url : urls) {
        if (m_images.size() + images.size() >= limit)
            break;
        const QImage image(url.toLocalFile());
        if (!image.isNull())
            images.append(image);
    }
    appendImages(images);
}

bool SendBackComposer::addDrop(QObject *dropEvent)
{
    const std::unique_ptr<QMimeData> mime = mimeOfDropEvent(dropEvent);
    QPointer<SendBackComposer> self(this);
    // The lambda captures nothing on purpose: captures would live in the temporary lambda, which
    // is gone after this statement, while parameters are kept in the coroutine frame across
    // co_await. The image and URLs are passed by value for the same reason, as the mime object
    // dies when addDrop() returns.
    [](QPointer<SendBackComposer> composer, QImage direct, QList<QUrl> urls) -> QCoro::Task<> {
        const QList<QImage> images = co_await PastedImageLoader::loadImages(direct, urls);
        if (!composer || images.isEmpty())
            co_return;
        // The limit is applied now, not at the time of the drop, so images attached during the
        // load count too.
        composer->appendImages(images);
        composer->setAttachError(std::nullopt);
    }(self, mime->hasImage() ? qvariant_cast<QImage>(mime->imageData()) : QImage(),
      mime->hasUrls() ? mime->urls() : QList<QUrl>());
    // Taken whatever it holds: what gives no image is left out quietly.
    return true;
}

void SendBackComposer::removeImage(int index)
{
    if (index < 0 || index >= m_images.size())
        return;
    m_images.removeAt(index);
    Q_EMIT imagesChanged();
}

void SendBackComposer::cancel()
{
    setNote({});
    if (!m_images.isEmpty()) {
        m_images.clear();
        Q_EMIT imagesChanged();
    }
    setAttachError(std::nullopt);
}

// Only spaces and tabs count as blank. An empty note or " \t" gives none, while a lone line break
// is content and is returned unchanged.
std::optional<QString> SendBackComposer::noteArgument(const QString &note)
{
    for (const QChar c : note) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            return note;
    }
    return std::nullopt;
}

// Static and free of member access, so send() can run it off the GUI thread. Order is kept but the
// result may be shorter: if the second of three images fails to encode, the first and third
// remain.
QList<RelayImageAttachment> SendBackComposer::payloads(const QList<QImage> &images)
{
    QList<RelayImageAttachment> result;
    for (const QImage &image : images) {
        if (const auto encoded = MacImageCompressor::encode(image, MacImageCompressor::standardMaxEdge,
                                                            MacImageCompressor::standardTargetBytes))
            result.append({encoded->base64, encoded->ext});
    }
    return result;
}

void SendBackComposer::send()
{
    if (m_preparing)
        return;
    const std::optional<QString> note = noteArgument(m_note);
    // With no images there is nothing to encode, so the store is asked and sent() emitted before
    // this call returns.
    if (m_images.isEmpty()) {
        if (m_store)
            m_store->reopenTask(m_taskId, note, {});
        Q_EMIT sent();
        return;
    }
    // Set before the coroutine starts, so a second send() or a paste() returns early until
    // encoding ends.
    setPreparing(true);
    QPointer<SendBackComposer> self(this);
    [](QPointer<SendBackComposer> composer, QList<QImage> images, std::optional<QString> note,
       QString taskId) -> QCoro::Task<> {
        const QList<RelayImageAttachment> converted =
            co_await QtConcurrent::run([images] { return SendBackComposer::payloads(images); });
        if (!composer)
            co_return;
        // Reset before the result is looked at, so the failure path also leaves the composer ready
        // for another try, with its note and images still in place.
        composer->setPreparing(false);
        if (converted.isEmpty()) {
            composer->setAttachError(LanguageManager::text(QStringLiteral("taskboard.composer.prepare_failed")));
            co_return;
        }
        // The task id and note date from the call to send(), but the store is read now and may
        // have gone during the wait.
        if (composer->m_store)
            composer->m_store->reopenTask(taskId, note, converted);
        Q_EMIT composer->sent();
    }(self, m_images, note, m_taskId);
}
