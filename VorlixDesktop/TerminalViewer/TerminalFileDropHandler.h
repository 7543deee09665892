#pragma once

#include "ImageAttachmentController.h"

#include <Foundation/LanguageManager.h>
#include <Panes/TerminalViewerModel.h>

#include <QCoro/QCoroTask>

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>

class LargeFolderQuestion;
class LocalPaneUploadStager;
class QMimeData;
class QTemporaryDir;

// Brings files and images that the user drops, picks or pastes to the pane
// selected in a terminal viewer:
// - a pane of this machine: the items (files, folders, images alike) are
//   copied into the pane's uploads and their quoted paths typed into it;
// - a pane of another machine, one image: it joins the pane's pending images
//   and is sent at once, or waits in the composer while chat mode is on;
// - a pane of another machine, one other file: the viewer uploads it.
// Every delivery is one attachment transfer of the viewer model and runs in
// the model's delivery queue. The target (pane and machine) is fixed when a
// delivery is queued: when the selection moved on by the time it runs,
// nothing reaches the other pane. Pasted images are written to a private
// folder (0700) that goes once they are staged, or when the app quits.
//
// Copying more than 100 MiB of folder content, or more than 10,000 entries
// (links inside a folder can multiply a small tree), asks first:
// `largeFolderQuestion` is raised with a question the view shows and answers;
// with nobody to ask, the delivery fails.
//
// Main thread; file work runs on the thread pool.
class TerminalFileDropHandler : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(TerminalViewerModel *viewerModel READ viewerModel WRITE setViewerModel NOTIFY viewerModelChanged)
    Q_PROPERTY(ImageAttachmentController *imageController READ imageController WRITE setImageController NOTIFY
                   imageControllerChanged)
    Q_PROPERTY(Destination destination READ destination NOTIFY destinationChanged)
public:
    // Where a drop would go (the drop overlay's prompt).
    enum class Destination { Local, Remote, Unavailable };
    Q_ENUM(Destination)

    static constexpr int64_t largeFolderBytes = 104857600;
    static constexpr int64_t largeFolderEntries = 10000;
    // How long a large-folder question waits for its answer before it counts as declined.
    static constexpr int questionTimeoutMs = 30 * 60 * 1000;

    explicit TerminalFileDropHandler(QObject *parent = nullptr);
    ~TerminalFileDropHandler() override;

    TerminalViewerModel *viewerModel() const { return m_model; }
    void setViewerModel(TerminalViewerModel *model);
    ImageAttachmentController *imageController() const { return m_images; }
    void setImageController(ImageAttachmentController *controller);
    Destination destination() const;

    // The stager and the language of the texts (the app's when not set).
    void setStager(const LocalPaneUploadStager *stager) { m_stager = stager; }
    void setLanguage(LanguageManager *language) { m_language = language; }

    // Whether a drag carries something a drop would take (files or images).
    // `dragEvent` is a QML DragEvent.
    Q_INVOKABLE bool accepts(QObject *dragEvent) const;
    // A drop on the terminal area; true when it was taken (files or images).
    Q_INVOKABLE bool handleDrop(QObject *dropEvent);
    // The same for the content of a drop; returns at once, the delivery runs on.
    bool handleMime(const QMimeData &mime);

    // A paste of files or images from the clipboard; false for text or nothing,
    // which the caller types itself.
    Q_INVOKABLE bool pasteClipboard();
    bool handleLocalPaste(const QMimeData *mime);

    // Items picked in a file dialog.
    Q_INVOKABLE void deliverUrls(const QList<QUrl> &urls);

    // Queues one delivery of file URLs for the selected pane and returns once
    // it has run. Without a generation the delivery opens its own transfer.
    QCoro::Task<> deliver(QList<QUrl> urls, std::optional<QUuid> generation = std::nullopt);
    // Queues pasted images for staging in the selected pane of this machine.
    QCoro::Task<> stagePastedImages(QList<QImage> images, std::optional<QUuid> generation = std::nullopt);

    // Transfer names (fixed texts): a drop's, a delivery of URLs', pasted images'.
    static QString dropTransferName(const QList<QUrl> &fileUrls, qsizetype imageItems);
    static QString urlTransferName(const QList<QUrl> &urls);
    static QString imagesTransferName(qsizetype count);

    // Pasted-image folders that are still there (tests).
    QStringList pasteFolders() const;

public Q_SLOTS:
    // Answers the open large-folder question, if any.
    void answerLargeFolderQuestion(bool copy);

Q_SIGNALS:
    void viewerModelChanged();
    void imageControllerChanged();
    void destinationChanged();
    // Shown to the user until answered (or withdrawn: `questionClosed`).
    void largeFolderQuestion(LargeFolderQuestion *question);
    void questionClosed();

private:
    // Where a delivery goes, fixed when it is queued.
    struct Target {
        std::optional<QString> paneId;
        std::optional<int64_t> daemonId;
        bool hasRemoteSource = false;
        bool isLocal() const { return !daemonId && !hasRemoteSource; }
        bool operator==(const Target &) const = default;
    };

    Target currentTarget() const;
    bool stillSelected(const Target &target) const;
    LanguageManager &language() const;
    const LocalPaneUploadStager &stager() const;
    QString text(const char *key) const;
    QString textWith(const char *key, const QString &value) const;
    void fail(const QUuid &generation, const QString &message);

    QCoro::Task<> deliverNow(QList<QUrl> urls, std::optional<QUuid> generation, Target target);
    QCoro::Task<> stageLocally(QList<QUrl> urls, QUuid generation, Target target);
    QCoro::Task<> queuePastedImages(QList<QImage> images, std::optional<QUuid> generation, Target target);
    QCoro::Task<> stagePastedImagesNow(QList<QImage> images, std::optional<QUuid> generation, Target target);
    QCoro::Task<> deliverDroppedImages(QList<QImage> images, QUuid generation, Target target);
    QCoro::Task<> loadDroppedImages(std::shared_ptr<QMimeData> mime, QUuid generation, Target target);
    // Adds images to the target pane's pending ones and sends them unless chat
    // mode keeps them; `failureText` when the send fails without a reason.
    QCoro::Task<> sendImagesRemotely(QList<QImage> images, QUuid generation, Target target, QString failureText);
    QCoro::Task<> uploadFile(QUrl url, QUuid generation, Target target);
    QCoro::Task<bool> askAboutLargeFolder(QString body);

    QPointer<TerminalViewerModel> m_model;
    QPointer<ImageAttachmentController> m_images;
    QPointer<LanguageManager> m_language;
    const LocalPaneUploadStager *m_stager = nullptr;
    QPointer<LargeFolderQuestion> m_question;
    std::set<std::shared_ptr<QTemporaryDir>> m_pasteFolders;
};
