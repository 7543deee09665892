#pragma once

#include "DecisionAnswerFailure.h"
#include "DecisionAnswerFlights.h"
#include "InboxDecisionRef.h"
#include "InboxLiveUpdates.h"
#include "InboxLoadState.h"
#include "InboxMessageItem.h"
#include "InboxMessageListModel.h"
#include "InboxNotificationListModel.h"
#include "InboxThreadListModel.h"
#include "OpenDecisionListModel.h"
#include "OpenInboxDecision.h"

#include <RelayClientCore/InboxMessage.h>
#include <RelayClientCore/InboxThread.h>
#include <RelayClientCore/PlatformNotification.h>
#include <RelayClientCore/RelayClient.h>
#include <RelayClientCore/RelayDeviceApproval.h>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QSet>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <memory>
#include <optional>

class AccountSession;
class FileOpener;
class FileRevealer;
class InboxDownloads;
class QNetworkAccessManager;
class RelayFailure;

// The store of one Inbox page: the account's agent threads, its
// notifications (files that agents sent are notifications with a file), the
// open thread with its messages, the unanswered decision cards of all
// threads, the answers in flight and their failures, and the session or
// device problems that stop the Inbox from loading. Every relay call builds a
// new client from the relay and credential given at creation, so a sign-in
// or sign-out takes effect at the next call. Failures reach the page as text
// in the load states and error texts. Main thread only.
//
// Loading and the session (list refreshes, token checks, session expiry,
// device approval), InboxStore.cpp; the open thread, paging, read marks and
// decision jumps, InboxStoreThread.cpp; answering decisions,
// InboxStoreDecisions.cpp; replies, deletion, files and notifications,
// InboxStoreActions.cpp.
class InboxStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built for its page by InboxPages")
    Q_PROPERTY(Segment segment READ segment WRITE setSegment NOTIFY segmentChanged)
    Q_PROPERTY(InboxThreadListModel *threadList READ threadList CONSTANT)
    Q_PROPERTY(InboxLoadState threadsState READ threadsState NOTIFY threadsStateChanged)
    Q_PROPERTY(InboxNotificationListModel *fileList READ fileList CONSTANT)
    Q_PROPERTY(InboxNotificationListModel *notificationList READ notificationList CONSTANT)
    Q_PROPERTY(InboxLoadState notificationsState READ notificationsState NOTIFY notificationsStateChanged)
    Q_PROPERTY(bool sessionExpired READ sessionExpired NOTIFY sessionExpiredChanged)
    Q_PROPERTY(bool hasDeviceApproval READ hasDeviceApproval NOTIFY deviceApprovalChanged)
    Q_PROPERTY(bool deviceApprovalDenied READ deviceApprovalDenied NOTIFY deviceApprovalChanged)
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY authenticationChanged)
    Q_PROPERTY(bool hasStoredToken READ hasStoredToken NOTIFY authenticationChanged)
    Q_PROPERTY(QString openSlug READ openSlugText NOTIFY openSlugChanged)
    Q_PROPERTY(bool hasOpenThread READ hasOpenThread NOTIFY openSlugChanged)
    Q_PROPERTY(QString openThreadTitle READ openThreadTitle NOTIFY openThreadChanged)
    Q_PROPERTY(QString openThreadPaneId READ openThreadPaneId NOTIFY openThreadChanged)
    Q_PROPERTY(QString openThreadPaneLabel READ openThreadPaneLabel NOTIFY openThreadChanged)
    Q_PROPERTY(InboxMessageListModel *messageList READ messageList CONSTANT)
    Q_PROPERTY(InboxLoadState messagesState READ messagesState NOTIFY messagesStateChanged)
    Q_PROPERTY(bool isSendingReply READ isSendingReply NOTIFY isSendingReplyChanged)
    Q_PROPERTY(QString replyError READ replyErrorText NOTIFY replyErrorChanged)
    Q_PROPERTY(bool hasOlderMessages READ hasOlderMessages NOTIFY hasOlderMessagesChanged)
    Q_PROPERTY(bool isLoadingOlder READ isLoadingOlder NOTIFY isLoadingOlderChanged)
    Q_PROPERTY(bool hasPagingAnchor READ hasPagingAnchor NOTIFY pagingAnchorChanged)
    Q_PROPERTY(double pagingAnchorId READ pagingAnchorIdValue NOTIFY pagingAnchorChanged)
    Q_PROPERTY(OpenDecisionListModel *openDecisionList READ openDecisionList CONSTANT)
    Q_PROPERTY(qint64 openDecisionCount READ openDecisionCount NOTIFY countsChanged)
    Q_PROPERTY(bool hasPendingDecisionJump READ hasPendingDecisionJump NOTIFY pendingDecisionJumpChanged)
    Q_PROPERTY(QString pendingJumpSlug READ pendingJumpSlug NOTIFY pendingDecisionJumpChanged)
    Q_PROPERTY(double pendingJumpMessageId READ pendingJumpMessageId NOTIFY pendingDecisionJumpChanged)
    Q_PROPERTY(InboxMessageItem presentedDecision READ presentedDecisionItem NOTIFY presentedDecisionChanged)
    Q_PROPERTY(QString openingFileId READ openingFileIdText NOTIFY openingFileIdChanged)
    Q_PROPERTY(QString fileOpenError READ fileOpenErrorText NOTIFY fileOpenErrorChanged)
    Q_PROPERTY(QString actionError READ actionError NOTIFY actionErrorChanged)
    Q_PROPERTY(qint64 unreadThreadCount READ unreadThreadCount NOTIFY countsChanged)
    Q_PROPERTY(qint64 unreadNotifCount READ unreadNotifCount NOTIFY countsChanged)
    Q_PROPERTY(qint64 unreadFileCount READ unreadFileCount NOTIFY countsChanged)
    Q_PROPERTY(bool hasNonFileNotifications READ hasNonFileNotifications NOTIFY countsChanged)
public:
    // The page's three lists.
    enum class Segment { Messages, Files, Notifications };
    Q_ENUM(Segment)

    struct Dependencies {
        QUrl baseURL;
        RelayClient::Credential credential = RelayClient::Credential::keychain();
        // The shared session when null.
        QNetworkAccessManager *session = nullptr;
        // The account token file when null.
        std::shared_ptr<RelayUserTokenStore> tokenStore;
        // The keychain device id when null.
        std::shared_ptr<RelayDeviceIDStore> deviceIDStore;
        // Signed out when the relay refuses the stored token.
        AccountSession *accountSession = nullptr;
        // Where files that agents sent are kept, and how they are shown.
        InboxDownloads *downloads = nullptr;
        FileOpener *fileOpener = nullptr;
        FileRevealer *fileRevealer = nullptr;
        InboxLiveUpdates::Options live;
        // The decision answers posted now by every store of this run; the
        // store's own when null.
        DecisionAnswerFlights *flights = nullptr;
    };

    // Sends nothing, reads no file, starts nothing: the page loads it and
    // starts its live updates when it comes on screen.
    explicit InboxStore(Dependencies dependencies, QObject *parent = nullptr);
    ~InboxStore() override;

    // "Messages", "Files", "Notifications"; none for any other text.
    static QString segmentRawValue(Segment segment);
    static std::optional<Segment> segmentFromRawValue(const QString &rawValue);
    // Ended threads after the others, newer first within each (stable).
    static QList<InboxThread> sortThreadsForDisplay(QList<InboxThread> threads);
    // Newer first (stable).
    static QList<PlatformNotification> sortNotifications(QList<PlatformNotification> notifications);

    // ---- published state ---------------------------------------------------
    Segment segment() const { return m_segment; }
    void setSegment(Segment segment);
    const QList<InboxThread> &threads() const { return m_threads; }
    InboxThreadListModel *threadList() { return &m_threadList; }
    InboxLoadState threadsState() const { return m_threadsState; }
    const QList<PlatformNotification> &notifications() const { return m_notifications; }
    InboxNotificationListModel *fileList() { return &m_fileList; }
    InboxNotificationListModel *notificationList() { return &m_notificationList; }
    InboxLoadState notificationsState() const { return m_notificationsState; }
    bool sessionExpired() const { return m_sessionExpired; }
    const std::optional<RelayDeviceApproval> &deviceApproval() const { return m_deviceApproval; }
    bool hasDeviceApproval() const { return m_deviceApproval.has_value(); }
    bool deviceApprovalDenied() const;
    const std::optional<QString> &openSlug() const { return m_openSlug; }
    QString openSlugText() const { return m_openSlug.value_or(QString()); }
    bool hasOpenThread() const { return m_openSlug.has_value(); }
    // The open thread's agent, else its slug; "Thread" without one.
    QString openThreadTitle() const;
    QString openThreadPaneId() const;
    QString openThreadPaneLabel() const;
    const QList<InboxMessage> &messages() const { return m_messages; }
    InboxMessageListModel *messageList() { return &m_messageList; }
    InboxLoadState messagesState() const { return m_messagesState; }
    bool isSendingReply() const { return m_isSendingReply; }
    const std::optional<QString> &replyError() const { return m_replyError; }
    QString replyErrorText() const { return m_replyError.value_or(QString()); }
    bool hasOlderMessages() const { return m_hasOlderMessages; }
    bool isLoadingOlder() const { return m_isLoadingOlder; }
    const std::optional<double> &pagingAnchorID() const { return m_pagingAnchorID; }
    bool hasPagingAnchor() const { return m_pagingAnchorID.has_value(); }
    double pagingAnchorIdValue() const { return m_pagingAnchorID.value_or(0); }
    const QList<InboxThread> &decisionThreads() const { return m_decisionThreads; }
    const QList<OpenInboxDecision> &openDecisions() const { return m_openDecisions; }
    OpenDecisionListModel *openDecisionList() { return &m_openDecisionList; }
    const QSet<InboxDecisionRef> &answeringDecisionIDs() const { return m_answering; }
    const QHash<InboxDecisionRef, DecisionAnswerFailure::Kind> &decisionFailures() const { return m_failures; }
    const std::optional<InboxDecisionRef> &pendingDecisionJump() const { return m_pendingJump; }
    bool hasPendingDecisionJump() const { return m_pendingJump.has_value(); }
    QString pendingJumpSlug() const { return m_pendingJump ? m_pendingJump->slug : QString(); }
    double pendingJumpMessageId() const { return m_pendingJump ? m_pendingJump->messageID : 0; }
    const std::optional<InboxMessage> &presentedDecision() const { return m_presentedDecision; }
    InboxMessageItem presentedDecisionItem() const;
    const std::optional<QString> &openingFileId() const { return m_openingFileId; }
    QString openingFileIdText() const { return m_openingFileId.value_or(QString()); }
    const std::optional<QString> &fileOpenError() const { return m_fileOpenError; }
    QString fileOpenErrorText() const { return m_fileOpenError.value_or(QString()); }
    // A read mark or deletion the relay refused (it was undone).
    QString actionError() const { return m_actionError; }

    // ---- derived -----------------------------------------------------------
    // The relay's decision counts over decisionThreads (threads while empty).
    qint64 openDecisionCount() const;
    // True for a token credential, else whether an account token is stored.
    bool isAuthenticated() const;
    bool hasStoredToken() const;
    qint64 unreadThreadCount() const;
    QList<PlatformNotification> fileNotifications() const;
    QList<PlatformNotification> nonFileNotifications() const;
    bool hasNonFileNotifications() const { return !nonFileNotifications().isEmpty(); }
    qint64 unreadNotifCount() const;
    qint64 unreadFileCount() const;
    InboxLiveUpdates &liveUpdates() { return *m_live; }

    // ---- loading and the session -------------------------------------------
    // Starts the three refreshes, or marks both lists not signed in.
    Q_INVOKABLE void load();
    QCoro::Task<> refreshThreads();
    QCoro::Task<> refreshNotifications();
    QCoro::Task<> refreshOpenDecisions();

    // ---- live changes --------------------------------------------------------
    Q_INVOKABLE void startLiveUpdates();
    Q_INVOKABLE void stopLiveUpdates();
    // One reconciliation, merged with any already waiting (app activation,
    // window focus).
    Q_INVOKABLE void requestReconcile();
    // Threads, open decisions, the open thread, and the presented card when
    // it left the open decisions.
    QCoro::Task<> reconcileLiveChange();
    // The account changed (signed in, out, or another account).
    void accountChanged();

    // ---- the open thread --------------------------------------------------------
    Q_INVOKABLE void openThread(const QString &slug);
    Q_INVOKABLE void closeThread();
    QCoro::Task<> loadMessages(QString slug, bool preserveOlder);
    QCoro::Task<> loadOlderMessages();
    Q_INVOKABLE void requestOlderMessages() { loadOlderMessages(); }
    // Clears the thread's unread count and marks it read on the relay up to
    // the newest message shown.
    Q_INVOKABLE void markThreadRead(const QString &slug);
    Q_INVOKABLE void clearPagingAnchor();

    // ---- decisions ---------------------------------------------------------------
    void openDecision(const OpenInboxDecision &decision);
    // The strip's row, or the newest for a negative index.
    Q_INVOKABLE void openDecisionAt(int index);
    Q_INVOKABLE void consumeDecisionJump(const QString &slug, double messageId);
    QCoro::Task<> pageBackToPresentedDecision();
    Q_INVOKABLE void requestPageBackToPresentedDecision() { pageBackToPresentedDecision(); }
    QCoro::Task<> answerDecision(QString slug, double messageId, QString key, QDateTime now);
    // A card of the open thread, answered now.
    Q_INVOKABLE void chooseDecisionOption(double messageId, const QString &key);
    QCoro::Task<std::optional<InboxDecision::State>> refreshDecision(QString slug, double messageId);

    // ---- replies, deletion, files, notifications ---------------------------------
    Q_INVOKABLE void sendReply(const QString &text);
    Q_INVOKABLE void deleteThread(const QString &slug);
    void openFile(const PlatformNotification &notification);
    Q_INVOKABLE void openFileById(const QString &notificationId);
    Q_INVOKABLE void markNotificationRead(const QString &id);
    Q_INVOKABLE void markAllNotificationsRead();
    Q_INVOKABLE void dismissActionError();

Q_SIGNALS:
    void segmentChanged();
    void threadsChanged();
    void threadsStateChanged();
    void notificationsChanged();
    void notificationsStateChanged();
    void sessionExpiredChanged();
    void deviceApprovalChanged();
    void authenticationChanged();
    void openSlugChanged();
    void openThreadChanged();
    void messagesChanged();
    void messagesStateChanged();
    void isSendingReplyChanged();
    void replyErrorChanged();
    void hasOlderMessagesChanged();
    void isLoadingOlderChanged();
    void pagingAnchorChanged();
    void openDecisionsChanged();
    void decisionStateChanged();
    void pendingDecisionJumpChanged();
    void presentedDecisionChanged();
    void openingFileIdChanged();
    void fileOpenErrorChanged();
    void actionErrorChanged();
    void countsChanged();

private:
    RelayClient client() const;
    std::optional<QString> storedToken() const;
    void handleAuthExpiry(const std::optional<QString> &requestToken);
    // The shared failure handling of the two list refreshes.
    QCoro::Task<> applyListFailure(RelayFailure failure, std::optional<QString> requestToken, bool threadsList);
    // A reply dropped by the token check: the list is read again for the
    // current account, or shown as not signed in.
    void listReplyDropped(bool threadsList);

    void setThreads(QList<InboxThread> threads);
    void setThreadsState(const InboxLoadState &state);
    void setNotifications(QList<PlatformNotification> notifications);
    void setNotificationsState(const InboxLoadState &state);
    void setDeviceApproval(std::optional<RelayDeviceApproval> approval);
    void setOpenSlug(std::optional<QString> slug);
    void setMessages(QList<InboxMessage> messages);
    void setMessagesState(const InboxLoadState &state);
    void setSendingReply(bool sending);
    void setReplyError(std::optional<QString> error);
    void setHasOlderMessages(bool older);
    void setLoadingOlder(bool loading);
    void setPagingAnchor(std::optional<double> anchor);
    void setOpenDecisions(QList<InboxThread> decisionThreads, QList<OpenInboxDecision> decisions);
    void setPendingJump(std::optional<InboxDecisionRef> jump);
    void setPresentedDecision(std::optional<InboxMessage> message);
    void setOpeningFileId(std::optional<QString> id);
    void setFileOpenError(std::optional<QString> error);
    void setActionError(const QString &text);
    // The message rows, rebuilt from messages, answers and failures.
    void publishMessages();
    const InboxThread *threadOf(const QString &slug) const;

    std::optional<InboxMessage> decisionMessage(const InboxDecisionRef &ref) const;
    void replaceDecisionCard(const InboxMessage &message, const QString &slug);
    QCoro::Task<> markThreadReadOnRelay(QString slug, double upToId, qint64 unreadBefore);
    QCoro::Task<> markThreadReadFromList(QString slug, qint64 unreadBefore);
    // The thread's unread count back, and `reason` in the action error.
    void readMarkRefused(const QString &slug, qint64 unreadBefore, const QString &reason);
    QCoro::Task<> sendReplyAsync(QString slug, QString text);
    QCoro::Task<> deleteThreadAsync(QString slug, qsizetype position, InboxThread thread, bool wasOnly);
    QCoro::Task<> openFileAsync(PlatformNotification notification);
    QCoro::Task<> markNotificationReadAsync(QString id, bool wasUnread);
    QCoro::Task<> markAllNotificationsReadAsync(QSet<QString> wereUnread);
    QCoro::Task<> openDecisionAsync(OpenInboxDecision decision);
    void handOver(const QString &path, const QString &mimeType);

    Dependencies m_deps;
    DecisionAnswerFlights m_ownFlights;
    DecisionAnswerFlights *m_flights = m_deps.flights ? m_deps.flights : &m_ownFlights;
    Segment m_segment = Segment::Messages;
    QList<InboxThread> m_threads;
    InboxLoadState m_threadsState = InboxLoadState::idle();
    QList<PlatformNotification> m_notifications;
    InboxLoadState m_notificationsState = InboxLoadState::idle();
    bool m_sessionExpired = false;
    std::optional<RelayDeviceApproval> m_deviceApproval;
    std::optional<QString> m_openSlug;
    QList<InboxMessage> m_messages;
    InboxLoadState m_messagesState = InboxLoadState::idle();
    bool m_isSendingReply = false;
    std::optional<QString> m_replyError;
    QHash<QString, QList<InboxMessage>> m_cachedRuns;
    qint64 m_messagesFetchGeneration = 0;
    // Raised when an answer goes out and when its outcome comes back: a page
    // of messages, or of open decisions, fetched across either is stale (it
    // may show an answered card open again) and is not applied.
    quint64 m_answerEpoch = 0;
    bool m_hasOlderMessages = false;
    bool m_isLoadingOlder = false;
    std::optional<double> m_pagingAnchorID;
    QList<InboxThread> m_decisionThreads;
    QList<OpenInboxDecision> m_openDecisions;
    QSet<InboxDecisionRef> m_answering;
    QHash<InboxDecisionRef, DecisionAnswerFailure::Kind> m_failures;
    std::optional<InboxDecisionRef> m_pendingJump;
    std::optional<InboxMessage> m_presentedDecision;
    std::optional<QString> m_openingFileId;
    std::optional<QString> m_fileOpenError;
    QString m_actionError;
    // Refreshes of each list under way (a dropped reply ends the loading
    // state only when it was the last).
    int m_threadRefreshes = 0;
    int m_notificationRefreshes = 0;

    InboxThreadListModel m_threadList;
    InboxNotificationListModel m_fileList;
    InboxNotificationListModel m_notificationList;
    InboxMessageListModel m_messageList;
    OpenDecisionListModel m_openDecisionList;
    std::unique_ptr<InboxLiveUpdates> m_live;
};
