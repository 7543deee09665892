/*
 * Presents a viewer model to the composer by forwarding reads, sends and change signals, with a
 * fallback value for when the model is gone. The target stores no pane or send state itself, so
 * each getter reads the model afresh. Sends are coroutines that take their own weak pointer to the
 * model before suspending. Attachments take one of two routes: panes on another machine get an
 * image sender, while local panes have their files staged on a worker thread.
 */
#include "ViewerComposerTarget.h"

#include <LiveTerminal/PastedImageFolder.h>
#include <Panes/CanvasCommandBus.h>
#include <Panes/TerminalViewerModel.h>
#include <TerminalViewer/LocalPaneUploadStager.h>
#include <TerminalViewerCore/RelayPaneSource.h>

#include <QCoro/QCoroFuture>
#include <QLoggingCategory>
#include <QtConcurrent/QtConcurrentRun>

namespace {
Q_LOGGING_CATEGORY(composerStagingLog, "vorlix.composer-staging")

// Copies the files into the pane's staging folder (blocking: a worker
// thread's work); their quoted paths, or "" when the copy failed.
QString stageFiles(const QList<QUrl> &files, const QString &paneId)
{
    // The exception is turned into an empty string here, so a staging error reaches the caller as
    // "nothing to insert" and its kind goes to the log alone.
    try {
        return LocalPaneUploadStager::quotedInput(LocalPaneUploadStager::live().stage(files, paneId, {}));
    } catch (const LocalPaneUploadStager::Error &error) {
        qCWarning(composerStagingLog) << "staging for the composer failed:" << int(error.kind);
        return QString();
    }
}

// The parameters are taken by value because the coroutine frame must keep them across the wait.
// The task itself returns nothing, so the quoted paths travel back through the shared string.
QCoro::Task<> stageInBackground(QList<QUrl> files, QString paneId, std::shared_ptr<QString> staged)
{
    *staged = co_await QtConcurrent::run([files, paneId] { return stageFiles(files, paneId); });
}

} // namespace

ViewerComposerTarget::ViewerComposerTarget(TerminalViewerModel *model, QObject *parent)
    : ComposerTarget(parent), m_model(model)
{
    if (!model)
        return;
    // Two model signals lead to the one selectedPaneChanged, so a listener must tolerate being
    // told again while the pane id is unchanged.
    connect(model, &TerminalViewerModel::selectedPaneIdChanged, this, &ComposerTarget::selectedPaneChanged);
    connect(model, &TerminalViewerModel::selectedPaneChanged, this, &ComposerTarget::selectedPaneChanged);
    connect(model, &TerminalViewerModel::canSendChanged, this, &ComposerTarget::canSendChanged);
    connect(model->composer(), &ComposerSender::isSendingChanged, this, &ComposerTarget::isSendingChanged);
    connect(model->composer(), &ComposerSender::composerErrorChanged, this, &ComposerTarget::composerErrorChanged);
    connect(model->composer(), &ComposerSender::pendingComposerMessageChanged, this,
            &ComposerTarget::pendingMessageChanged);
    connect(model->transcript(), &PaneTranscript::isPinnedToBottomChanged, this,
            &ComposerTarget::isPinnedToBottomChanged);
    connect(model->transcript(), &PaneTranscript::pausedNewLineCountChanged, this,
            &ComposerTarget::pausedNewLineCountChanged);
    connect(model->attachments(), &AttachmentTransfers::attachmentTransferChanged, this,
            &ComposerTarget::attachmentTransferChanged);
    // Without its model the target can send nothing.
    connect(model, &QObject::destroyed, this, [this] {
        // Qt clears QPointers before it emits destroyed, so listeners that read back now already
        // get an empty pane id and canSend() false.
        Q_EMIT selectedPaneChanged();
        Q_EMIT canSendChanged();
    });
}

QString ViewerComposerTarget::selectedPaneId() const
{
    return m_model ? m_model->selectedPaneIdText() : QString();
}

QString ViewerComposerTarget::selectedPaneLabel() const
{
    return m_model ? m_model->selectedPaneLabelText() : QString();
}

QString ViewerComposerTarget::selectedPaneAgentKind() const
{
    return m_model ? m_model->selectedPaneAgentKindText() : QString();
}

bool ViewerComposerTarget::canSend() const
{
    return m_model && m_model->canSend();
}

bool ViewerComposerTarget::isSending() const
{
    return m_model && m_model->composer()->isSending();
}

QString ViewerComposerTarget::composerError() const
{
    return m_model ? m_model->composer()->composerErrorText() : QString();
}

bool ViewerComposerTarget::hasPendingMessage() const
{
    return m_model && m_model->composer()->pendingComposerMessage().has_value();
}

bool ViewerComposerTarget::isPinnedToBottom() const
{
    // Without a model this answers true, unlike the other flags, which fall back to false; it
    // matches a pausedNewLineCount() of 0.
    return !m_model || m_model->transcript()->isPinnedToBottom();
}

int ViewerComposerTarget::pausedNewLineCount() const
{
    return m_model ? m_model->transcript()->pausedNewLineCount() : 0;
}

QCoro::Task<bool> ViewerComposerTarget::sendComposed(QString text)
{
    // Both pointers are weak because the target or the model may be destroyed while the send is
    // suspended. If the target has gone, the result is false even when the model accepted the
    // text.
    QPointer<ViewerComposerTarget> self(this);
    QPointer<TerminalViewerModel> model = m_model;
    if (!model)
        co_return false;
    const bool accepted = co_await model->sendComposed(std::move(text));
    // The model took (or refused) the text whether or not this target is still there.
    co_return self && accepted;
}

QCoro::Task<> ViewerComposerTarget::sendNavKey(QString key)
{
    QPointer<TerminalViewerModel> model = m_model;
    if (!model)
        co_return;
    co_await model->sendNavKey(std::move(key));
}

QCoro::Task<> ViewerComposerTarget::retryPendingComposed()
{
    QPointer<TerminalViewerModel> model = m_model;
    if (!model)
        co_return;
    co_await model->retryPendingComposed();
}

QStringList ViewerComposerTarget::sentHistory(const QString &paneId) const
{
    return m_model ? m_model->sentHistory(paneId) : QStringList();
}

void ViewerComposerTarget::recordSentMessage(const QString &paneId, const QString &text)
{
    if (m_model)
        m_model->recordSentMessage(paneId, text);
}

void ViewerComposerTarget::jumpToLive()
{
    // The target does not know the canvas. The bus announces the action, ViewerCanvasLink calls
    // the canvas's jumpToLive(), and a changed pinned state comes back through the model's
    // transcript.
    if (m_model && m_model->canvas())
        m_model->canvas()->perform(CanvasCommandBus::Action::JumpToLive);
}

TerminalViewerModel *ViewerComposerTarget::model() const
{
    return m_model.data();
}

bool ViewerComposerTarget::targetsOtherMachine() const
{
    return m_model && m_model->remoteDaemonId().has_value();
}

bool ViewerComposerTarget::hasAttachmentTransfer() const
{
    return m_model && m_model->attachments()->attachmentTransfer().has_value();
}

std::shared_ptr<ImageSending> ViewerComposerTarget::imageSender() const
{
    // An empty pointer means the pane is not on another machine; stageForPane() handles that case
    // and refuses the remote one, so the two do not overlap.
    if (!m_model || !m_model->remoteDaemonId())
        return {};
    return m_model->remoteSource();
}

QCoro::Task<QString> ViewerComposerTarget::stageForPane(QList<QUrl> files, QList<QImage> images)
{
    QPointer<TerminalViewerModel> model = m_model;
    if (!model || model->remoteDaemonId() || model->selectedPaneIdText().isEmpty())
        co_return QString();
    // Copied before the first suspension, so the files go to the pane selected at the call even if
    // the user picks another one while they wait.
    const QString paneId = model->selectedPaneIdText();
    // Pasted pictures become private files first, then are staged as files are.
    for (const QImage &image : images) {
        // A picture that yields no path is left out and the rest continue: two files and three
        // pictures, one of them unwritten, make four files to stage.
        if (const std::optional<QString> path = PastedImageFolder::shared().write(image))
            files.append(QUrl::fromLocalFile(*path));
    }
    if (files.isEmpty())
        co_return QString();
    auto staged = std::make_shared<QString>();
    // stageInBackground() copies what it is given into its own frame, so it does not depend on
    // this lambda staying alive. The string is shared with the operation and starts empty, so an
    // operation that fails or does not run gives the same result as a failed copy.
    co_await model->deliverAttachmentInOrder([files, paneId, staged] { return stageInBackground(files, paneId, staged); });
    co_return *staged;
}

void ViewerComposerTarget::registerAttachmentInput(const QUuid &id, std::function<bool(const QString &)> insert)
{
    // The callback is moved into the model's registration under this id, so whatever it captures
    // must stay valid until unregisterAttachmentInput() is called with the same id. With the model
    // gone, nothing is registered.
    if (m_model)
        m_model->registerAttachmentInput(id, AttachmentInput{AttachmentInput::Kind::Composer, std::nullopt, std::move(insert)});
}

void ViewerComposerTarget::unregisterAttachmentInput(const QUuid &id)
{
    if (m_model)
        m_model->unregisterAttachmentInput(id);
}
