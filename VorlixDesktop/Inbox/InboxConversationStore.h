#pragma once

#include "InboxAnswerMarks.h"
#include "InboxMessageItem.h"
#include "InboxMessageListModel.h"

#include <Foundation/ActionOutcome.h>
#include <Foundation/RelayFailure.h>
#include <RelayClientCore/InboxMessage.h>
#include <Foundation/LoadState.h>

#include <QHash>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <QCoroTask>

#include <optional>

class InboxThreadsStore;

// The open conversation of one Inbox page: which thread is open, its
// messages a page at a time (the newest page kept fresh, older pages on
// request, each thread's messages kept for when it opens again), the read
// marks that clear a thread's unread count, and the replies sent to it. Its
// rows show the decision answers of the page's marks. Main thread only.
class InboxConversationStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of an InboxStore")
    Q_PROPERTY(QString openSlug READ openSlugText NOTIFY openSlugChanged)
    Q_PROPERTY(bool hasOpenThread READ hasOpenThread NOTIFY openSlugChanged)
    Q_PROPERTY(QString openThreadTitle READ openThreadTitle NOTIFY openThreadChanged)
    Q_PROPERTY(QString openThreadPaneId READ openThreadPaneId NOTIFY openThreadChanged)
    Q_PROPERTY(QString openThreadPaneLabel READ openThreadPaneLabel NOTIFY openThreadChanged)
    Q_PROPERTY(InboxMessageListModel *messageList READ messageList CONSTANT)
    Q_PROPERTY(LoadState messagesState READ messagesState NOTIFY messagesStateChanged)
    Q_PROPERTY(bool isSendingReply READ isSendingReply NOTIFY isSendingReplyChanged)
    // Why the last reply was not sent; none while one is sent or after one that was.
    Q_PROPERTY(ActionOutcome replyOutcome READ replyOutcome NOTIFY replyOutcomeChanged)
    // Why the last message asked for whole could not be opened; none after one that was.
    Q_PROPERTY(ActionOutcome messageOpenOutcome READ messageOpenOutcome NOTIFY messageOpenOutcomeChanged)
    Q_PROPERTY(bool hasOlderMessages READ hasOlderMessages NOTIFY hasOlderMessagesChanged)
    Q_PROPERTY(bool isLoadingOlder READ isLoadingOlder NOTIFY isLoadingOlderChanged)
    Q_PROPERTY(bool hasPagingAnchor READ hasPagingAnchor NOTIFY pagingAnchorChanged)
    Q_PROPERTY(double pagingAnchorId READ pagingAnchorIdValue NOTIFY pagingAnchorChanged)
public:
    // `threads` lists the threads and reaches the relay; `marks` are the
    // page's decision answers. Both outlive the store.
    InboxConversationStore(InboxThreadsStore &threads, const InboxAnswerMarks &marks, QObject *parent = nullptr);

    const std::optional<QString> &openSlug() const { return m_openSlug; }
    QString openSlugText() const { return m_openSlug.value_or(QString()); }
    bool hasOpenThread() const { return m_openSlug.has_value(); }
    // The open thread's agent, else its slug; "Thread" without one.
    QString openThreadTitle() const;
    QString openThreadPaneId() const;
    QString openThreadPaneLabel() const;
    const QList<InboxMessage> &messages() const { return m_messages; }
    InboxMessageListModel *messageList() { return &m_messageList; }
    LoadState messagesState() const { return m_messagesState; }
    bool isSendingReply() const { return m_isSendingReply; }
    const ActionOutcome &replyOutcome() const { return m_replyOutcome; }
    const ActionOutcome &messageOpenOutcome() const { return m_messageOpenOutcome; }
    bool hasOlderMessages() const { return m_hasOlderMessages; }
    bool isLoadingOlder() const { return m_isLoadingOlder; }
    const std::optional<double> &pagingAnchorID() const { return m_pagingAnchorID; }
    bool hasPagingAnchor() const { return m_pagingAnchorID.has_value(); }
    double pagingAnchorIdValue() const { return m_pagingAnchorID.value_or(0); }
    bool holds(double messageId) const;
    // A row for `message` of the open thread, with its answer marks.
    InboxMessageItem itemFor(const InboxMessage &message) const;

    // ---- opening and paging --------------------------------------------------
    // The user opens or closes a thread (threadSwitched() first).
    Q_INVOKABLE void openThread(const QString &slug);
    Q_INVOKABLE void closeThread();
    // Shows the thread with what is kept of it, without reading it.
    void showThread(const QString &slug);
    QCoro::Task<> loadMessages(QString slug, bool preserveOlder);
    QCoro::Task<> loadOlderMessages();
    Q_INVOKABLE void requestOlderMessages() { loadOlderMessages(); }
    void setPagingAnchor(std::optional<double> anchor);
    Q_INVOKABLE void clearPagingAnchor();
    // The card as the relay has it now, in the open thread and what is kept.
    void replaceCard(const InboxMessage &message, const QString &slug);
    // The message rows, rebuilt from messages and the answer marks.
    void publishMessages();

    // ---- read marks and replies ----------------------------------------------------
    // Clears the thread's unread count and marks it read on the relay up to
    // the newest message shown.
    Q_INVOKABLE void markThreadRead(const QString &slug);
    Q_INVOKABLE void sendReply(const QString &text);
    // A message of the open thread whole, as a text file opened with the
    // desktop's editor (its body is shown cut).
    Q_INVOKABLE void openMessageText(double messageId);

Q_SIGNALS:
    void openSlugChanged();
    void openThreadChanged();
    void messagesChanged();
    void messagesStateChanged();
    void isSendingReplyChanged();
    void replyOutcomeChanged();
    void messageOpenOutcomeChanged();
    void hasOlderMessagesChanged();
    void isLoadingOlderChanged();
    void pagingAnchorChanged();
    // The rows were rebuilt.
    void messagesPublished();
    // The user opened or closed a thread.
    void threadSwitched();
    // A read mark the relay refused (it was undone), worded.
    void actionRefused(const RelayFailure &failure);

private:
    void setOpenSlug(std::optional<QString> slug);
    void setMessages(QList<InboxMessage> messages);
    void setMessagesState(const LoadState &state);
    void setSendingReply(bool sending);
    void setReplyOutcome(const ActionOutcome &outcome);
    void setHasOlderMessages(bool older);
    void setLoadingOlder(bool loading);
    QCoro::Task<> markThreadReadOnRelay(QString slug, double upToId, qint64 unreadBefore);
    QCoro::Task<> markThreadReadFromList(QString slug, qint64 unreadBefore);
    // The thread's unread count back, and `reason` in the action error.
    void readMarkRefused(const QString &slug, qint64 unreadBefore, const RelayFailure &reason);
    QCoro::Task<> sendReplyAsync(QString slug, QString text);
    void setMessageOpenOutcome(const ActionOutcome &outcome);
    QCoro::Task<> openMessageTextAsync(QString token, QString name, QString text);

    InboxThreadsStore &m_threads;
    const InboxAnswerMarks &m_marks;
    std::optional<QString> m_openSlug;
    QList<InboxMessage> m_messages;
    LoadState m_messagesState = LoadState::idle();
    bool m_isSendingReply = false;
    ActionOutcome m_replyOutcome;
    ActionOutcome m_messageOpenOutcome;
    QHash<QString, QList<InboxMessage>> m_cachedRuns;
    qint64 m_messagesFetchGeneration = 0;
    bool m_hasOlderMessages = false;
    bool m_isLoadingOlder = false;
    std::optional<double> m_pagingAnchorID;
    InboxMessageListModel m_messageList;
};
