#pragma once

#include "InboxNotificationListModel.h"
#include "InboxThreadListModel.h"

#include <Foundation/ActionOutcome.h>
#include <Foundation/RelayFailure.h>
#include <RelayClientCore/InboxThread.h>
#include <RelayClientCore/PlatformNotification.h>
#include <RelayClientCore/RelayClient.h>
#include <RelayClientCore/RelayDeviceApproval.h>
#include <Foundation/LoadState.h>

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

// The account's Inbox lists and the session they are read in: its agent
// threads, its notifications (files that agents sent are notifications with a
// file, opened from here), and the session or device problems that stop them
// loading. Every relay call builds a new client from the relay and credential
// given at creation, so a sign-in or sign-out takes effect at the next call;
// the page's other stores reach the relay through this one. Main thread only.
class InboxThreadsStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of an InboxStore")
    Q_PROPERTY(InboxThreadListModel *threadList READ threadList CONSTANT)
    Q_PROPERTY(LoadState threadsState READ threadsState NOTIFY threadsStateChanged)
    Q_PROPERTY(InboxNotificationListModel *fileList READ fileList CONSTANT)
    Q_PROPERTY(InboxNotificationListModel *notificationList READ notificationList CONSTANT)
    Q_PROPERTY(LoadState notificationsState READ notificationsState NOTIFY notificationsStateChanged)
    Q_PROPERTY(bool sessionExpired READ sessionExpired NOTIFY sessionExpiredChanged)
    Q_PROPERTY(bool hasDeviceApproval READ hasDeviceApproval NOTIFY deviceApprovalChanged)
    Q_PROPERTY(bool deviceApprovalDenied READ deviceApprovalDenied NOTIFY deviceApprovalChanged)
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY authenticationChanged)
    Q_PROPERTY(bool hasStoredToken READ hasStoredToken NOTIFY authenticationChanged)
    Q_PROPERTY(QString openingFileId READ openingFileIdText NOTIFY openingFileIdChanged)
    // Why the last file did not open; none while one opens or after one that did.
    Q_PROPERTY(ActionOutcome fileOpenOutcome READ fileOpenOutcome NOTIFY fileOpenOutcomeChanged)
    Q_PROPERTY(qint64 unreadThreadCount READ unreadThreadCount NOTIFY countsChanged)
    Q_PROPERTY(qint64 unreadNotifCount READ unreadNotifCount NOTIFY countsChanged)
    Q_PROPERTY(qint64 unreadFileCount READ unreadFileCount NOTIFY countsChanged)
    Q_PROPERTY(bool hasNonFileNotifications READ hasNonFileNotifications NOTIFY countsChanged)
public:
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
    };

    explicit InboxThreadsStore(Dependencies dependencies, QObject *parent = nullptr);

    // Ended threads after the others, newer first within each (stable).
    static QList<InboxThread> sortThreadsForDisplay(QList<InboxThread> threads);
    // Newer first (stable).
    static QList<PlatformNotification> sortNotifications(QList<PlatformNotification> notifications);

    // ---- the relay and the session -------------------------------------------
    RelayClient client() const;
    const QUrl &baseURL() const { return m_deps.baseURL; }
    // True for a token credential, else whether an account token is stored.
    bool isAuthenticated() const;
    bool hasStoredToken() const;
    bool sessionExpired() const { return m_sessionExpired; }
    const std::optional<RelayDeviceApproval> &deviceApproval() const { return m_deviceApproval; }
    bool hasDeviceApproval() const { return m_deviceApproval.has_value(); }
    bool deviceApprovalDenied() const;
    // The account changed (signed in, out, or another account).
    void accountChanged();

    // ---- the lists -------------------------------------------------------------
    const QList<InboxThread> &threads() const { return m_threads; }
    InboxThreadListModel *threadList() { return &m_threadList; }
    LoadState threadsState() const { return m_threadsState; }
    const InboxThread *threadOf(const QString &slug) const;
    const QList<PlatformNotification> &notifications() const { return m_notifications; }
    InboxNotificationListModel *fileList() { return &m_fileList; }
    InboxNotificationListModel *notificationList() { return &m_notificationList; }
    LoadState notificationsState() const { return m_notificationsState; }
    qint64 unreadThreadCount() const;
    QList<PlatformNotification> fileNotifications() const;
    QList<PlatformNotification> nonFileNotifications() const;
    bool hasNonFileNotifications() const { return !nonFileNotifications().isEmpty(); }
    qint64 unreadNotifCount() const;
    qint64 unreadFileCount() const;

    // Starts both list refreshes; false, with both lists not signed in, when
    // no account is.
    bool load();
    QCoro::Task<> refreshThreads();
    QCoro::Task<> refreshNotifications();
    // The thread's unread count set as shown; the count it had.
    qint64 setUnreadCount(const QString &slug, qint64 count);
    // Removes the thread now, and puts it back when the relay refuses.
    Q_INVOKABLE void deleteThread(const QString &slug);

    // ---- notifications and files ------------------------------------------------
    const std::optional<QString> &openingFileId() const { return m_openingFileId; }
    QString openingFileIdText() const { return m_openingFileId.value_or(QString()); }
    const ActionOutcome &fileOpenOutcome() const { return m_fileOpenOutcome; }
    void openFile(const PlatformNotification &notification);
    Q_INVOKABLE void openFileById(const QString &notificationId);
    Q_INVOKABLE void markNotificationRead(const QString &id);
    Q_INVOKABLE void markAllNotificationsRead();
    // Writes `text` as the file `name` in the files folder (off the main
    // thread) under `token`, and opens it; why that failed, or none.
    QCoro::Task<std::optional<QString>> openText(QString token, QString name, QString text);

Q_SIGNALS:
    void threadsChanged();
    void threadsStateChanged();
    void notificationsChanged();
    void notificationsStateChanged();
    void sessionExpiredChanged();
    void deviceApprovalChanged();
    void authenticationChanged();
    void openingFileIdChanged();
    void fileOpenOutcomeChanged();
    void countsChanged();
    // The thread left the list at the user's request.
    void threadDeleted(const QString &slug);
    // A deletion or read mark the relay refused (it was undone), worded.
    void actionRefused(const RelayFailure &failure);

private:
    std::optional<QString> storedToken() const;
    void handleAuthExpiry(const std::optional<QString> &requestToken);
    // The shared failure handling of the two list refreshes.
    QCoro::Task<> applyListFailure(RelayFailure failure, std::optional<QString> requestToken, bool threadsList);
    // A reply dropped by the token check: the list is read again for the
    // current account, or shown as not signed in.
    void listReplyDropped(bool threadsList);

    void setThreads(QList<InboxThread> threads);
    void setThreadsState(const LoadState &state);
    void setNotifications(QList<PlatformNotification> notifications);
    void setNotificationsState(const LoadState &state);
    void setDeviceApproval(std::optional<RelayDeviceApproval> approval);
    void setOpeningFileId(std::optional<QString> id);
    void setFileOpenOutcome(const ActionOutcome &outcome);

    QCoro::Task<> deleteThreadAsync(QString slug, qsizetype position, InboxThread thread, bool wasOnly);
    QCoro::Task<> openFileAsync(PlatformNotification notification);
    QCoro::Task<> markNotificationReadAsync(QString id, bool wasUnread);
    QCoro::Task<> markAllNotificationsReadAsync(QSet<QString> wereUnread);
    void handOver(const QString &path, const QString &mimeType);

    Dependencies m_deps;
    QList<InboxThread> m_threads;
    LoadState m_threadsState = LoadState::idle();
    QList<PlatformNotification> m_notifications;
    LoadState m_notificationsState = LoadState::idle();
    bool m_sessionExpired = false;
    std::optional<RelayDeviceApproval> m_deviceApproval;
    std::optional<QString> m_openingFileId;
    ActionOutcome m_fileOpenOutcome;
    // Refreshes of each list under way (a dropped reply ends the loading
    // state only when it was the last).
    int m_threadRefreshes = 0;
    int m_notificationRefreshes = 0;

    InboxThreadListModel m_threadList;
    InboxNotificationListModel m_fileList;
    InboxNotificationListModel m_notificationList;
};
