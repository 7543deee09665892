/*
 * Keeps the account's agent threads and notifications, loads them from the relay, and carries out
 * deletions, read marks and the opening of files. Changes by the user show at once; the request
 * follows, and a refusal puts the old state back and emits actionRefused. The setters are the path
 * into the shared lists: they compare, replace, refill the row models, then signal. Each list
 * request remembers the stored token it began with, so a reply for an earlier account is dropped
 * and the list is read again.
 */
#include "InboxThreadsStore.h"

#include "InboxDownloads.h"

#include <Account/AccountSession.h>
#include <Foundation/RelayFailure.h>
#include <Foundation/LanguageManager.h>
#include <Platform/FileOpener.h>
#include <Platform/FileRevealer.h>
#include <RelayClientCore/RelayAuthTokenStore.h>
#include <RelayClientCore/RelayFileDownload.h>

#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <algorithm>

namespace {

// The failure carries a text key, which lets it be worded again after a change of language.
RelayFailure notSignedIn()
{
    return RelayFailure::notice(QStringLiteral("inbox.store.not_signed_in"));
}

} // namespace

InboxThreadsStore::InboxThreadsStore(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
    // A failure already shown, and the rows' ages and sizes, are worded again
    // in the new language.
    LanguageManager::follow(this, [this] {
        m_threadList.refreshAll();
        m_fileList.refreshAll();
        m_notificationList.refreshAll();
        Q_EMIT threadsStateChanged();
        Q_EMIT notificationsStateChanged();
        if (!m_fileOpenOutcome.isNone())
            Q_EMIT fileOpenOutcomeChanged();
    });
}

// Running threads come before ended ones, and within each group the latest comes first. Running
// threads at 500 and 700 and an ended one at 900 are shown as 700, 500, 900.
QList<InboxThread> InboxThreadsStore::sortThreadsForDisplay(QList<InboxThread> threads)
{
    std::stable_sort(threads.begin(), threads.end(), [](const InboxThread &a, const InboxThread &b) {
        if (a.isEnded() != b.isEnded())
            return !a.isEnded();
        return a.lastAtMs > b.lastAtMs;
    });
    return threads;
}

// Newest first; the stable sort leaves notifications of the same time in the order the relay sent
// them.
QList<PlatformNotification> InboxThreadsStore::sortNotifications(QList<PlatformNotification> notifications)
{
    std::stable_sort(notifications.begin(), notifications.end(),
                     [](const PlatformNotification &a, const PlatformNotification &b) {
                         return a.createdAtMs > b.createdAtMs;
                     });
    return notifications;
}

// ---- the relay and the session -----------------------------------------------

RelayClient InboxThreadsStore::client() const
{
    // Made anew for each request from the same dependencies. The coroutines keep theirs as a
    // local, so it lives until the reply is in.
    return RelayClient(m_deps.baseURL, m_deps.credential, m_deps.session, m_deps.tokenStore, m_deps.deviceIDStore);
}

// A token store given in the dependencies takes the place of the default one. handleAuthExpiry
// must choose in the same way, or it would clear a different token from the one read here.
std::optional<QString> InboxThreadsStore::storedToken() const
{
    return m_deps.tokenStore ? m_deps.tokenStore->read() : RelayAuthTokenStore::read();
}

bool InboxThreadsStore::isAuthenticated() const
{
    return client().isAuthenticated();
}

bool InboxThreadsStore::hasStoredToken() const
{
    return storedToken().has_value();
}

void InboxThreadsStore::handleAuthExpiry(const std::optional<QString> &requestToken)
{
    if (!requestToken)
        return;
    const std::optional<QString> stored = storedToken();
    // A refusal counts just against the token its request began with. If the user has signed in
    // again since, the stored token differs and must not be cleared by the late reply.
    if (!stored || *stored != *requestToken)
        return;
    // Cleared before the signals go out, so a listener that reads the stored token in response
    // finds it gone.
    if (m_deps.tokenStore)
        m_deps.tokenStore->clear();
    else
        RelayAuthTokenStore::clear();
    if (!m_sessionExpired) {
        m_sessionExpired = true;
        Q_EMIT sessionExpiredChanged();
    }
    if (m_deps.accountSession)
        m_deps.accountSession->markSignedOut();
    Q_EMIT authenticationChanged();
}

void InboxThreadsStore::accountChanged()
{
    Q_EMIT authenticationChanged();
}

// ---- setters -----------------------------------------------------------------

void InboxThreadsStore::setThreads(QList<InboxThread> threads)
{
    // An equal list publishes nothing. Otherwise the member and the rows are both replaced before
    // the signals, so listeners see them agree. Iterators and pointers into the old list must not
    // be used after this.
    if (threads == m_threads)
        return;
    m_threads = std::move(threads);
    m_threadList.setRows(m_threads);
    Q_EMIT threadsChanged();
    Q_EMIT countsChanged();
}

void InboxThreadsStore::setThreadsState(const LoadState &state)
{
    if (state == m_threadsState)
        return;
    m_threadsState = state;
    Q_EMIT threadsStateChanged();
}

void InboxThreadsStore::setNotifications(QList<PlatformNotification> notifications)
{
    if (notifications == m_notifications)
        return;
    m_notifications = std::move(notifications);
    // Both row lists are cut from the one notification list, so an entry is in exactly one of them
    // and a read mark reaches the right one.
    m_fileList.setRows(fileNotifications());
    m_notificationList.setRows(nonFileNotifications());
    Q_EMIT notificationsChanged();
    Q_EMIT countsChanged();
}

void InboxThreadsStore::setNotificationsState(const LoadState &state)
{
    if (state == m_notificationsState)
        return;
    m_notificationsState = state;
    Q_EMIT notificationsStateChanged();
}

// Has no comparison, unlike the other setters: each call signals, even for the same approval. An
// empty value removes the earlier approval.
void InboxThreadsStore::setDeviceApproval(std::optional<RelayDeviceApproval> approval)
{
    m_deviceApproval = std::move(approval);
    Q_EMIT deviceApprovalChanged();
}

bool InboxThreadsStore::deviceApprovalDenied() const
{
    return m_deviceApproval && m_deviceApproval->status == QLatin1String("denied");
}

// The result points into m_threads and is good until the next setThreads; null means the slug is
// not listed.
const InboxThread *InboxThreadsStore::threadOf(const QString &slug) const
{
    for (const InboxThread &thread : m_threads) {
        if (thread.agentSlug == slug)
            return &thread;
    }
    return nullptr;
}

// ---- derived -------------------------------------------------------------------

qint64 InboxThreadsStore::unreadThreadCount() const
{
    // Adds up unread messages, not threads, and counts a negative number as zero: 3, -1 and 2 give
    // 5.
    qint64 total = 0;
    for (const InboxThread &thread : m_threads)
        total += std::max<qint64>(0, thread.unreadCount);
    return total;
}

QList<PlatformNotification> InboxThreadsStore::fileNotifications() const
{
    QList<PlatformNotification> files;
    for (const PlatformNotification &notification : m_notifications) {
        if (notification.isFile())
            files.append(notification);
    }
    return files;
}

QList<PlatformNotification> InboxThreadsStore::nonFileNotifications() const
{
    QList<PlatformNotification> others;
    for (const PlatformNotification &notification : m_notifications) {
        if (!notification.isFile())
            others.append(notification);
    }
    return others;
}

qint64 InboxThreadsStore::unreadNotifCount() const
{
    qint64 count = 0;
    // The condition adds 1 when true and 0 when false. Files are left out here and counted in
    // unreadFileCount, so the two counts do not overlap.
    for (const PlatformNotification &notification : m_notifications)
        count += !notification.isFile() && !notification.read;
    return count;
}

qint64 InboxThreadsStore::unreadFileCount() const
{
    qint64 count = 0;
    for (const PlatformNotification &notification : m_notifications)
        count += notification.isFile() && !notification.read;
    return count;
}

// ---- loading -------------------------------------------------------------------

bool InboxThreadsStore::load()
{
    // The result tells whether the requests were started, not whether they succeeded. Without a
    // sign-in both lists fail at once and nothing is sent.
    if (!isAuthenticated()) {
        setThreadsState(LoadState::failed(notSignedIn()));
        setNotificationsState(LoadState::failed(notSignedIn()));
        return false;
    }
    // The two refreshes run side by side and each sets its own state, so one list can fail while
    // the other loads.
    refreshThreads();
    refreshNotifications();
    return true;
}

QCoro::Task<> InboxThreadsStore::refreshThreads()
{
    QPointer<InboxThreadsStore> self(this);
    // Read before the request goes out, to be compared with the stored token when the reply is in.
    const std::optional<QString> requestToken = storedToken();
    setThreadsState(LoadState::loading());
    // Counts the thread requests under way. It goes down as soon as the reply is in, so that in
    // listReplyDropped a number above zero means some other refresh is still running.
    ++m_threadRefreshes;
    const RelayClient relay = client();
    std::optional<QList<InboxThread>> list;
    std::exception_ptr error;
    try {
        auto fetching = relay.fetchInboxThreads();
        list = co_await fetching;
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    --m_threadRefreshes;
    if (list) {
        // The account changed during the request, so this list may belong to the previous one and
        // must not be shown.
        if (storedToken() != requestToken) {
            listReplyDropped(true);
            co_return;
        }
        // Taken before the list is moved from. The state follows the threads, so a listener told
        // that loading is done finds the new rows.
        const qsizetype count = list->size();
        setThreads(sortThreadsForDisplay(std::move(*list)));
        setThreadsState(LoadState::forCount(count));
        co_return;
    }
    co_await applyListFailure(RelayFailure::from(error), requestToken, true);
}

// The same course as refreshThreads with its own counter and state. A change to the token check or
// the counting belongs in both.
QCoro::Task<> InboxThreadsStore::refreshNotifications()
{
    QPointer<InboxThreadsStore> self(this);
    const std::optional<QString> requestToken = storedToken();
    setNotificationsState(LoadState::loading());
    ++m_notificationRefreshes;
    const RelayClient relay = client();
    std::optional<QList<PlatformNotification>> list;
    std::exception_ptr error;
    try {
        auto fetching = relay.fetchNotifications();
        list = co_await fetching;
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    --m_notificationRefreshes;
    if (list) {
        if (storedToken() != requestToken) {
            listReplyDropped(false);
            co_return;
        }
        const qsizetype count = list->size();
        setNotifications(sortNotifications(std::move(*list)));
        setNotificationsState(LoadState::forCount(count));
        co_return;
    }
    co_await applyListFailure(RelayFailure::from(error), requestToken, false);
}

// Settles a failed list request for either list; threadsList picks which state is set. The token
// is compared just for refusals, since other failures say nothing about the account.
QCoro::Task<> InboxThreadsStore::applyListFailure(RelayFailure failure, std::optional<QString> requestToken, bool threadsList)
{
    QPointer<InboxThreadsStore> self(this);
    // Captures the store itself, so after a co_await it may be called just once self has been
    // tested.
    const auto setState = [this, threadsList](const LoadState &state) {
        if (threadsList)
            setThreadsState(state);
        else
            setNotificationsState(state);
    };
    if (!failure.isRefused()) {
        setState(LoadState::failed(failure));
        co_return;
    }
    if (storedToken() != requestToken) {
        listReplyDropped(threadsList);
        co_return;
    }
    // The sign-out is carried out before the list's state changes, so a listener of the state
    // already sees the expired session.
    if (failure.isExpiredSignIn()) {
        handleAuthExpiry(requestToken);
        setState(LoadState::failed(failure));
        co_return;
    }
    // A device waiting for approval gets its current approval read, so the page can show it. If
    // that read fails, the approval becomes empty and the list still shows the original refusal.
    if (failure.isStatus(403) && failure.message().contains(QLatin1String("device_not_approved"))) {
        std::optional<RelayDeviceApproval> approval;
        try {
            const RelayClient relay = client();
            auto reading = relay.currentDeviceApproval();
            approval = co_await reading;
        } catch (...) {
        }
        if (!self)
            co_return;
        setDeviceApproval(approval);
    }
    setState(LoadState::failed(failure));
}

void InboxThreadsStore::listReplyDropped(bool threadsList)
{
    // A newer refresh of the list is under way: it sets the state.
    if ((threadsList ? m_threadRefreshes : m_notificationRefreshes) > 0)
        return;
    // With no account left there is nothing to read again, and the state must still leave loading.
    if (!isAuthenticated()) {
        if (threadsList)
            setThreadsState(LoadState::failed(notSignedIn()));
        else
            setNotificationsState(LoadState::failed(notSignedIn()));
        return;
    }
    // The reply was the previous account's: read the list for this one.
    if (threadsList)
        refreshThreads();
    else
        refreshNotifications();
}

// Gives back the count from before, which lets a caller restore it after a refusal. An unlisted
// slug gives 0 and changes nothing.
qint64 InboxThreadsStore::setUnreadCount(const QString &slug, qint64 count)
{
    const auto listed = std::find_if(m_threads.cbegin(), m_threads.cend(),
                                     [&](const InboxThread &thread) { return thread.agentSlug == slug; });
    if (listed == m_threads.cend())
        return 0;
    const qint64 before = listed->unreadCount;
    if (before != count) {
        QList<InboxThread> changed = m_threads;
        changed[listed - m_threads.cbegin()].unreadCount = count;
        setThreads(std::move(changed));
    }
    return before;
}

// ---- deletion ----------------------------------------------------------------------

void InboxThreadsStore::deleteThread(const QString &slug)
{
    const auto listed = std::find_if(m_threads.cbegin(), m_threads.cend(),
                                     [&](const InboxThread &thread) { return thread.agentSlug == slug; });
    // The place and a copy of the thread are taken before setThreads, which ends the life of the
    // iterator. Both are needed to put the thread back.
    const qsizetype position = listed - m_threads.cbegin();
    const std::optional<InboxThread> removed = listed != m_threads.cend() ? std::optional(*listed) : std::nullopt;
    const bool hadThreads = !m_threads.isEmpty();
    QList<InboxThread> kept;
    for (const InboxThread &thread : m_threads) {
        if (thread.agentSlug != slug)
            kept.append(thread);
    }
    setThreads(std::move(kept));
    // Becomes empty just when this deletion took the last thread. A list that was already empty
    // keeps its state, which may be a failure the user should still see.
    if (m_threads.isEmpty() && hadThreads)
        setThreadsState(LoadState::empty());
    Q_EMIT threadDeleted(slug);
    // A position of -1 tells the coroutine that nothing was removed here, so a refusal has nothing
    // to restore. The request is sent even for an unlisted slug.
    deleteThreadAsync(slug, removed ? position : -1, removed.value_or(InboxThread{}), removed && m_threads.isEmpty());
}

QCoro::Task<> InboxThreadsStore::deleteThreadAsync(QString slug, qsizetype position, InboxThread thread, bool wasOnly)
{
    QPointer<InboxThreadsStore> self(this);
    std::exception_ptr error;
    try {
        const RelayClient relay = client();
        auto deleting = relay.deleteInboxThread(slug);
        co_await deleting;
    } catch (...) {
        error = std::current_exception();
    }
    if (!self || !error)
        co_return;
    // Refused: the thread comes back where it was (unless a refresh brought
    // it back already), and the page says why.
    if (position >= 0 && !threadOf(slug)) {
        QList<InboxThread> restored = m_threads;
        // The list may have become shorter since: position 4 in a list of two puts the thread at
        // the end, as an insert beyond the size is not allowed.
        restored.insert(std::min(position, restored.size()), thread);
        setThreads(std::move(restored));
        // A list shown as empty must be marked loaded again, or the restored thread would stand
        // under the empty state.
        if (wasOnly || m_threadsState.kind() == LoadState::Kind::Empty)
            setThreadsState(LoadState::loaded());
    }
    Q_EMIT actionRefused(RelayFailure::from(error).during(QStringLiteral("inbox.error.delete_failed")));
}

// ---- files -------------------------------------------------------------------------

void InboxThreadsStore::setOpeningFileId(std::optional<QString> id)
{
    // The id is also the lock for opening files: while it is set, openFile starts no second
    // download.
    if (id == m_openingFileId)
        return;
    m_openingFileId = std::move(id);
    Q_EMIT openingFileIdChanged();
}

void InboxThreadsStore::setFileOpenOutcome(const ActionOutcome &outcome)
{
    if (outcome == m_fileOpenOutcome)
        return;
    m_fileOpenOutcome = outcome;
    Q_EMIT fileOpenOutcomeChanged();
}

void InboxThreadsStore::openFileById(const QString &notificationId)
{
    for (const PlatformNotification &notification : m_notifications) {
        if (notification.id == notificationId) {
            const PlatformNotification chosen = notification;  // marking it read replaces the list
            openFile(chosen);
            return;
        }
    }
}

void InboxThreadsStore::openFile(const PlatformNotification &given)
{
    // The argument may be a reference into m_notifications, which the read mark below replaces, so
    // the work goes on with a copy.
    const PlatformNotification notification = given;
    if (!notification.file)
        return;
    // Comes before the lock is tested: a file chosen while another is opening is still marked
    // read, though it is not opened.
    markNotificationRead(notification.id);
    if (m_openingFileId)
        return;
    setOpeningFileId(notification.id);
    // Takes away the outcome of the file before, so an old failure does not stand beside the new
    // attempt.
    setFileOpenOutcome({});
    openFileAsync(notification);
}

// Downloads the file, writes it on a worker thread and hands it over. Each way out while the store
// lives must clear m_openingFileId, or no further file could be opened.
QCoro::Task<> InboxThreadsStore::openFileAsync(PlatformNotification notification)
{
    QPointer<InboxThreadsStore> self(this);
    const FileNotificationPayload file = *notification.file;
    std::optional<RelayFileDownload> download;
    std::exception_ptr error;
    try {
        const RelayClient relay = client();
        auto fetching = relay.downloadFile(file.token);
        download = co_await fetching;
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (!download) {
        const RelayFailure failure = RelayFailure::from(error);
        // The relay's 404 is told as an expired file, with its own text; other failures carry the
        // relay's message.
        if (failure.isStatus(404))
            setFileOpenOutcome(ActionOutcome::failed(QStringLiteral("inbox.files.expired")));
        else
            setFileOpenOutcome(ActionOutcome::failed(QStringLiteral("inbox.files.open_failed"), {failure.message()}));
        setOpeningFileId(std::nullopt);
        co_return;
    }
    // The name the relay gave the download; the notification's own when the
    // download named none (or only the fallback "file", which loses the type).
    QString name = download->filename;
    // If the relay says "file" and the notification says "report.pdf", the latter is used,
    // provided safeName accepts it.
    if ((name.isEmpty() || name == QLatin1String("file")) && InboxDownloads::safeName(file.filename))
        name = file.filename;
    if (!m_deps.downloads) {
        setFileOpenOutcome(ActionOutcome::failed(QStringLiteral("inbox.files.open_failed"), {QString()}));
        setOpeningFileId(std::nullopt);
        co_return;
    }
    // The worker gets copies of all it needs and nothing of the store, which may be destroyed
    // while the file is being written.
    const InboxDownloads downloads = *m_deps.downloads;
    const QByteArray data = download->data;
    const QString token = file.token;
    const QString mimeType = download->mimeType;
    // Pruning and writing leave the main thread.
    auto writing = QtConcurrent::run([downloads, token, name, data] { return downloads.write(token, name, data); });
    const InboxDownloads::Written written = co_await writing;
    if (!self)
        co_return;
    if (!written.ok()) {
        setFileOpenOutcome(ActionOutcome::failed(QStringLiteral("inbox.files.open_failed"), {written.error}));
        setOpeningFileId(std::nullopt);
        co_return;
    }
    handOver(written.path, mimeType);
    setOpeningFileId(std::nullopt);
}

// A text in the result means the file was not handed over. No value means that it was, or that the
// store went away during the write. The lock for opening files is not used here.
QCoro::Task<std::optional<QString>> InboxThreadsStore::openText(QString token, QString name, QString text)
{
    if (!m_deps.downloads)
        co_return QString();
    QPointer<InboxThreadsStore> self(this);
    const InboxDownloads downloads = *m_deps.downloads;
    auto writing = QtConcurrent::run([downloads, token, name, text] { return downloads.write(token, name, text.toUtf8()); });
    const InboxDownloads::Written written = co_await writing;
    if (!self)
        co_return std::nullopt;
    if (!written.ok())
        co_return written.error;
    handOver(written.path, QStringLiteral("text/plain"));
    co_return std::nullopt;
}

// Ends in one of three ways: the file opened, the file shown in the file manager, or its folder
// opened. The last is tried when there is no revealer or it reports failure.
void InboxThreadsStore::handOver(const QString &path, const QString &mimeType)
{
    // A file that could run code is shown in the file manager, never opened.
    if (InboxDownloads::runsCode(path, mimeType)) {
        if (!(m_deps.fileRevealer && m_deps.fileRevealer->reveal(path)) && m_deps.fileOpener)
            m_deps.fileOpener->open(QFileInfo(path).absolutePath());
        return;
    }
    if (m_deps.fileOpener && m_deps.fileOpener->open(path))
        return;
    // No application takes it: shown in the file manager (or its folder opened).
    if (!(m_deps.fileRevealer && m_deps.fileRevealer->reveal(path)) && m_deps.fileOpener)
        m_deps.fileOpener->open(QFileInfo(path).absolutePath());
}

// ---- notification read marks ------------------------------------------------------

void InboxThreadsStore::markNotificationRead(const QString &id)
{
    // Remembers whether this call changed the mark, so a refusal undoes just that. The request
    // goes out even for an id that is unlisted or already read.
    bool wasUnread = false;
    const auto listed = std::find_if(m_notifications.cbegin(), m_notifications.cend(),
                                     [&](const PlatformNotification &n) { return n.id == id; });
    if (listed != m_notifications.cend() && !listed->read) {
        wasUnread = true;
        QList<PlatformNotification> changed = m_notifications;
        changed[listed - m_notifications.cbegin()].read = true;
        setNotifications(std::move(changed));
    }
    markNotificationReadAsync(id, wasUnread);
}

QCoro::Task<> InboxThreadsStore::markNotificationReadAsync(QString id, bool wasUnread)
{
    QPointer<InboxThreadsStore> self(this);
    std::exception_ptr error;
    try {
        const RelayClient relay = client();
        auto marking = relay.markNotificationRead(id);
        co_await marking;
    } catch (...) {
        error = std::current_exception();
    }
    if (!self || !error)
        co_return;
    if (wasUnread) {
        // Starts from the list as it is now, not from the one before the request, so notifications
        // that a refresh brought meanwhile are kept.
        QList<PlatformNotification> changed = m_notifications;
        for (PlatformNotification &notification : changed) {
            if (notification.id == id)
                notification.read = false;
        }
        setNotifications(std::move(changed));
    }
    Q_EMIT actionRefused(RelayFailure::from(error).during(QStringLiteral("inbox.error.mark_read_failed")));
}

void InboxThreadsStore::markAllNotificationsRead()
{
    // Gathers the ids about to change, since after the loop the list no longer tells which were
    // unread.
    QSet<QString> wereUnread;
    QList<PlatformNotification> changed = m_notifications;
    for (PlatformNotification &notification : changed) {
        if (!notification.read)
            wereUnread.insert(notification.id);
        notification.read = true;
    }
    setNotifications(std::move(changed));
    markAllNotificationsReadAsync(wereUnread);
}

QCoro::Task<> InboxThreadsStore::markAllNotificationsReadAsync(QSet<QString> wereUnread)
{
    QPointer<InboxThreadsStore> self(this);
    std::exception_ptr error;
    try {
        const RelayClient relay = client();
        auto marking = relay.markAllNotificationsRead();
        co_await marking;
    } catch (...) {
        error = std::current_exception();
    }
    if (!self || !error)
        co_return;
    QList<PlatformNotification> changed = m_notifications;
    for (PlatformNotification &notification : changed) {
        // Just the ids gathered before go back to unread. With a and c unread and b read, a
        // refusal restores a and c; b stays read, and later arrivals keep their own mark.
        if (wereUnread.contains(notification.id))
            notification.read = false;
    }
    setNotifications(std::move(changed));
    Q_EMIT actionRefused(RelayFailure::from(error).during(QStringLiteral("inbox.error.mark_read_failed")));
}

