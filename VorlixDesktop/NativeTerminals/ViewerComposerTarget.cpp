#include "ViewerComposerTarget.h"

#include <Panes/CanvasCommandBus.h>
#include <Panes/TerminalViewerModel.h>

ViewerComposerTarget::ViewerComposerTarget(TerminalViewerModel *model, QObject *parent)
    : ComposerTarget(parent), m_model(model)
{
    if (!model)
        return;
    connect(model, &TerminalViewerModel::selectedPaneIdChanged, this, &ComposerTarget::selectedPaneChanged);
    connect(model, &TerminalViewerModel::selectedPaneChanged, this, &ComposerTarget::selectedPaneChanged);
    connect(model, &TerminalViewerModel::canSendChanged, this, &ComposerTarget::canSendChanged);
    connect(model, &TerminalViewerModel::isSendingChanged, this, &ComposerTarget::isSendingChanged);
    connect(model, &TerminalViewerModel::composerErrorChanged, this, &ComposerTarget::composerErrorChanged);
    connect(model, &TerminalViewerModel::pendingComposerMessageChanged, this, &ComposerTarget::pendingMessageChanged);
    connect(model, &TerminalViewerModel::isPinnedToBottomChanged, this, &ComposerTarget::isPinnedToBottomChanged);
    connect(model, &TerminalViewerModel::pausedNewLineCountChanged, this, &ComposerTarget::pausedNewLineCountChanged);
    // Without its model the target can send nothing.
    connect(model, &QObject::destroyed, this, [this] {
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
    return m_model && m_model->isSending();
}

QString ViewerComposerTarget::composerError() const
{
    return m_model ? m_model->composerErrorText() : QString();
}

bool ViewerComposerTarget::hasPendingMessage() const
{
    return m_model && m_model->pendingComposerMessage().has_value();
}

bool ViewerComposerTarget::isPinnedToBottom() const
{
    return !m_model || m_model->isPinnedToBottom();
}

int ViewerComposerTarget::pausedNewLineCount() const
{
    return m_model ? m_model->pausedNewLineCount() : 0;
}

QCoro::Task<bool> ViewerComposerTarget::sendComposed(QString text)
{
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
    if (m_model && m_model->canvas())
        m_model->canvas()->perform(CanvasCommandBus::Action::JumpToLive);
}

TerminalViewerModel *ViewerComposerTarget::model() const
{
    return m_model.data();
}
