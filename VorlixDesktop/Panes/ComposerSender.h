#pragma once

#include "PendingComposerMessageItem.h"
#include "PendingComposerStorage.h"

#include <TerminalViewerCore/PendingComposerMessage.h>
#include <TerminalViewerCore/PendingComposerOrigin.h>
#include <TerminalViewerCore/SentMessageHistory.h>

#include <QCoro/QCoroTask>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class ControlPlaneClient;
class LanguageManager;
class PaneContentStore;
class PaneListStore;
class PaneMachineTarget;
class PaneRosterFeed;
class PaneSelection;
class PaneTypedLines;
struct PaneEntry;

// What the composer sends to the selected pane: typed messages, each kept as
// the pending message (stored under the viewer's key, with where it was meant
// to go) until its pane took it, so that one that failed, or was in flight
// when the app quit, is sent again once the daemon connection is back; keys;
// the error line the composer shows and whether a send is in flight, which
// attachment deliveries share; and each pane's sent messages for recall. A
// pending message is only ever resent into a pane still listed on the same
// machine running the same kind of agent. Main thread.
class ComposerSender : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a terminal viewer model")
    Q_PROPERTY(PendingComposerMessageItem pendingComposerMessage READ pendingComposerMessageItem
                   NOTIFY pendingComposerMessageChanged)
    Q_PROPERTY(QString composerError READ composerErrorText NOTIFY composerErrorChanged)
    Q_PROPERTY(bool isSending READ isSending NOTIFY isSendingChanged)
public:
    struct Collaborators {
        // The daemon client of the viewer.
        std::shared_ptr<ControlPlaneClient> client;
        PaneSelection &selection;
        const PaneMachineTarget &machine;
        // This machine's account flags and the last roster delivered.
        const PaneRosterFeed &feed;
        const PaneListStore &paneList;
        // Told of the activity a send starts.
        PaneContentStore &content;
        LanguageManager &language;
        PendingComposerStorage storage;
        // What the app's terminals typed into each pane, told of what this composer sends.
        PaneTypedLines &typed;
    };

    // Loads the stored pending message.
    explicit ComposerSender(Collaborators collaborators, QObject *parent = nullptr);

    const std::optional<PendingComposerMessage> &pendingComposerMessage() const { return m_pending; }
    PendingComposerMessageItem pendingComposerMessageItem() const { return PendingComposerMessageItem(m_pending); }
    const std::optional<QString> &composerError() const { return m_composerError; }
    QString composerErrorText() const { return m_composerError.value_or(QString()); }
    bool isSending() const { return m_isSending; }
    void setComposerError(const std::optional<QString> &error);
    void setSending(bool sending);

    // Sends trimmed text to the selected pane; true once the pane took it.
    // The message stays pending until then, and a resend of the same text to
    // the same pane carries the same request id.
    QCoro::Task<bool> sendComposed(QString text);
    // Sends the pending message again to its own pane (shown first, see
    // showPaneRequested), when that pane is still listed on the same machine
    // with the same kind of agent.
    QCoro::Task<bool> retryPendingComposed();
    // The daemon connection is back: the pending message goes again at once
    // while the roster lists its pane as it was, else the next roster decides.
    void retryPendingComposerIfNeeded();
    // A roster was applied: a resend waiting for it decides now.
    void rosterApplied();
    // Forgets the pending message without sending it.
    Q_INVOKABLE void discardPendingComposed();
    // The user read the error (the terminal column's error pill).
    Q_INVOKABLE void clearComposerError() { setComposerError(std::nullopt); }
    // Sends one tmux key name ("Up", "Enter", "C-u", ...) to the selected pane.
    QCoro::Task<> sendNavKey(QString key);

    void recordSentMessage(const QString &paneId, const QString &text) { m_sentHistory.record(paneId, text); }
    Q_INVOKABLE QStringList sentHistory(const QString &paneId) const { return m_sentHistory.history(paneId); }
    // Keeps the history of these panes only.
    void pruneSentMessageHistory(const QStringList &paneIds) { m_sentHistory.prune(paneIds); }

    // For views, which cannot wait for a task: the same operations, each
    // reporting its end through `composedSendFinished` / nothing.
    Q_INVOKABLE void submitComposed(const QString &text);
    Q_INVOKABLE void retryPending() { retryPendingComposed(); }
    Q_INVOKABLE void pressNavKey(const QString &key) { sendNavKey(key); }

Q_SIGNALS:
    void pendingComposerMessageChanged();
    void composerErrorChanged();
    void isSendingChanged();
    // The pending message's pane must be the selected one before it goes
    // again: shown, not remembered.
    void showPaneRequested(const QString &paneId);
    // The end of submitComposed(): whether the pane took the text.
    void composedSendFinished(bool accepted, const QString &paneId, const QString &text);

private:
    void setPending(const std::optional<PendingComposerMessage> &message);
    QCoro::Task<> automaticRetry();
    const PaneEntry *rosterEntry(const QString &paneId) const;
    QString localized(const char *key) const;
    QString localizedFormat(const char *key, const QStringList &values) const;

    std::shared_ptr<ControlPlaneClient> m_client;
    PaneSelection &m_selection;
    const PaneMachineTarget &m_machine;
    const PaneRosterFeed &m_feed;
    const PaneListStore &m_paneList;
    PaneContentStore &m_content;
    LanguageManager &m_language;
    PendingComposerStorage m_storage;
    PaneTypedLines &m_typed;

    std::optional<PendingComposerMessage> m_pending;
    // Where the pending message was meant to go; none for a message stored
    // without it, which is then never resent by itself.
    std::optional<PendingComposerOrigin> m_pendingOrigin;
    std::optional<QString> m_composerError;
    bool m_isSending = false;
    bool m_retryingPendingComposer = false;
    // A connected daemon connection asks for the pending message to be sent
    // again; the request waits for a roster that lists its pane.
    bool m_pendingRetryArmed = false;
    SentMessageHistory m_sentHistory;
};
