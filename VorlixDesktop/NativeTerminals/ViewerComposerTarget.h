#pragma once

#include "ComposerTarget.h"

#include <QPointer>

class TerminalViewerModel;

// The composer's target over a terminal viewer model: the model's selected
// pane, its send state and pending message, and its sent history; sends go
// through the model, and jumping to live output through its canvas channel.
// Holds the model weakly: once the model goes, nothing can be sent.
class ViewerComposerTarget : public ComposerTarget {
    Q_OBJECT
public:
    explicit ViewerComposerTarget(TerminalViewerModel *model, QObject *parent = nullptr);

    TerminalViewerModel *model() const;

    QString selectedPaneId() const override;
    QString selectedPaneLabel() const override;
    QString selectedPaneAgentKind() const override;
    bool canSend() const override;
    bool isSending() const override;
    QString composerError() const override;
    bool hasPendingMessage() const override;
    bool isPinnedToBottom() const override;
    int pausedNewLineCount() const override;

    QCoro::Task<bool> sendComposed(QString text) override;
    QCoro::Task<> sendNavKey(QString key) override;
    QCoro::Task<> retryPendingComposed() override;
    QStringList sentHistory(const QString &paneId) const override;
    void recordSentMessage(const QString &paneId, const QString &text) override;
    void jumpToLive() override;

    bool targetsOtherMachine() const override;
    bool hasAttachmentTransfer() const override;
    std::shared_ptr<ImageSending> imageSender() const override;
    QCoro::Task<QString> stageForPane(QList<QUrl> files, QList<QImage> images) override;
    void registerAttachmentInput(const QUuid &id, std::function<bool(const QString &)> insert) override;
    void unregisterAttachmentInput(const QUuid &id) override;

private:
    QPointer<TerminalViewerModel> m_model;
};
