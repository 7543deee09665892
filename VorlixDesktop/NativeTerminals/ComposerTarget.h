#pragma once

#include <QCoro/QCoroTask>

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class ImageSending;

// What the composer needs of the pane viewer it sits under: the selected
// pane and whether it can receive, sending a message or a key to it, the
// pane's sent history, the send error with its pending message, the
// transcript canvas's pause state, and where attachments go (images of
// another machine's pane travel with the text; files and pasted images for a
// pane of this machine are staged and typed as paths). The viewer model
// stands behind it.
class ComposerTarget : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the pane viewer")
    Q_PROPERTY(QString selectedPaneId READ selectedPaneId NOTIFY selectedPaneChanged)
    // Outside text: show as plain text.
    Q_PROPERTY(QString selectedPaneLabel READ selectedPaneLabel NOTIFY selectedPaneChanged)
    Q_PROPERTY(QString selectedPaneAgentKind READ selectedPaneAgentKind NOTIFY selectedPaneChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY canSendChanged)
    Q_PROPERTY(bool isSending READ isSending NOTIFY isSendingChanged)
    Q_PROPERTY(QString composerError READ composerError NOTIFY composerErrorChanged)
    Q_PROPERTY(bool hasPendingMessage READ hasPendingMessage NOTIFY pendingMessageChanged)
    Q_PROPERTY(bool isPinnedToBottom READ isPinnedToBottom NOTIFY isPinnedToBottomChanged)
    Q_PROPERTY(int pausedNewLineCount READ pausedNewLineCount NOTIFY pausedNewLineCountChanged)
public:
    using QObject::QObject;

    // "" when no pane is selected.
    virtual QString selectedPaneId() const = 0;
    virtual QString selectedPaneLabel() const = 0;
    // The raw agent kind ("claude", "shell", ...).
    virtual QString selectedPaneAgentKind() const = 0;
    virtual bool canSend() const = 0;
    virtual bool isSending() const = 0;
    virtual QString composerError() const = 0;
    virtual bool hasPendingMessage() const = 0;
    virtual bool isPinnedToBottom() const = 0;
    virtual int pausedNewLineCount() const = 0;

    // True once the pane took the (trimmed) text.
    virtual QCoro::Task<bool> sendComposed(QString text) = 0;
    // One tmux key name ("Enter", "Up", "C-u", ...).
    virtual QCoro::Task<> sendNavKey(QString key) = 0;
    virtual QCoro::Task<> retryPendingComposed() = 0;
    virtual QStringList sentHistory(const QString &paneId) const = 0;
    virtual void recordSentMessage(const QString &paneId, const QString &text) = 0;
    // The canvas follows the output again.
    Q_INVOKABLE virtual void jumpToLive() = 0;

    // The selected pane lives on another machine.
    virtual bool targetsOtherMachine() const { return false; }
    // A file or image transfer is shown (it speaks instead of the send error).
    virtual bool hasAttachmentTransfer() const { return false; }
    // How images reach the selected pane of another machine; none: the
    // image controller's own daemon client.
    virtual std::shared_ptr<ImageSending> imageSender() const { return {}; }
    // Stages files, and images written to files first, for the selected pane
    // of this machine, after the viewer's earlier deliveries; the staged
    // paths quoted for a shell, or "" when nothing was staged.
    virtual QCoro::Task<QString> stageForPane(QList<QUrl> files, QList<QImage> images)
    {
        Q_UNUSED(files);
        Q_UNUSED(images);
        co_return QString();
    }
    // The composer's field as a place the viewer types staged paths into.
    virtual void registerAttachmentInput(const QUuid &id, std::function<bool(const QString &)> insert)
    {
        Q_UNUSED(id);
        Q_UNUSED(insert);
    }
    virtual void unregisterAttachmentInput(const QUuid &id) { Q_UNUSED(id); }

Q_SIGNALS:
    void selectedPaneChanged();
    void canSendChanged();
    void isSendingChanged();
    void composerErrorChanged();
    void pendingMessageChanged();
    void isPinnedToBottomChanged();
    void pausedNewLineCountChanged();
    void attachmentTransferChanged();
};
