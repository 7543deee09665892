// InboxStore: replies, deletion, files agents sent, and notification read marks.
#include "InboxStore.h"

#include "InboxDownloads.h"

#include <Account/RelayFailure.h>
#include <Foundation/LanguageManager.h>
#include <Platform/FileOpener.h>
#include <Platform/FileRevealer.h>
#include <RelayClientCore/RelayFileDownload.h>

#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <algorithm>

// ---- replies ---------------------------------------------------------------------

void InboxStore::setSendingReply(bool sending)
{
    if (sending == m_isSendingReply)
        return;
    m_isSendingReply = sending;
    Q_EMIT isSendingReplyChanged();
}

void InboxStore::setReplyError(std::optional<QString> error)
{
    if (error == m_replyError)
        return;
    m_replyError = std::move(error);
    Q_EMIT replyErrorChanged();
}

// Posts the trimmed text to the open thread, one reply at a time: "  ok  " goes out as "ok", while
// blank text, no open thread or a reply still under way sends nothing. The flag is set before the
// coroutine starts, so a second call during the wait returns at the check above it.
void InboxStore::sendReply(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (!m_openSlug || trimmed.isEmpty() || m_isSendingReply)
        return;
    setSendingReply(true);
    setReplyError(std::nullopt);
    sendReplyAsync(*m_openSlug, trimmed);
}

// Slug and text are taken by value because the coroutine outlives the caller's locals, and the
// open thread can change during the wait. An exception is swallowed and leaves `stored` empty,
// which is how failure is recognised below.
QCoro::Task<> InboxStore::sendReplyAsync(QString slug, QString text)
{
    QPointer<InboxStore> self(this);
    std::optional<InboxMessage> stored;
    try {
        const RelayClient relay = client();
        auto posting = relay.replyToInboxThread(slug, text);
        stored = co_await posting;
    } catch (...) {
    }
    // The page may have closed during the wait; from here on members may be touched only while the
    // store exists.
    if (!self)
        co_return;
    if (!stored) {
        setReplyError(LanguageManager::text(QStringLiteral("inbox.store.reply_failed")));
        setSendingReply(false);
        co_return;
    }
    // The user may have moved to another thread meanwhile, and the reply must not be appended to
    // that one's messages. The cache is filled after setMessages because it copies m_messages: a
    // run of 5 becomes 6 in both.
    if (m_openSlug == slug) {
        setMessages(m_messages + QList<InboxMessage>{*stored});
        m_cachedRuns.insert(slug, m_messages);
        setMessagesState(InboxLoadState::loaded());
    }
    setSendingReply(false);
}

// ---- deletion ----------------------------------------------------------------------

void InboxStore::deleteThread(const QString &slug)
{
    // The thread disappears at once and the relay is asked afterwards; deleteThreadAsync puts it
    // back on refusal. What that needs, the row and its position, is taken here before setThreads
    // replaces the list the iterator points into.
    const auto listed = std::find_if(m_threads.cbegin(), m_threads.cend(),
                                     [&](const InboxThread &thread) { return thread.agentSlug == slug; });
    const qsizetype position = listed - m_threads.cbegin();
    const std::optional<InboxThread> removed = listed != m_threads.cend() ? std::optional(*listed) : std::nullopt;
    const bool hadThreads = !m_threads.isEmpty();
    QList<InboxThread> kept;
    for (const InboxThread &thread : m_threads) {
        if (thread.agentSlug != slug)
            kept.append(thread);
    }
    setThreads(std::move(kept));
    // Only a list that this call emptied turns to the empty state; one that had no threads before
    // keeps the state it had.
    if (m_threads.isEmpty() && hadThreads)
        setThreadsState(InboxLoadState::empty());
    if (m_openSlug == slug)
        closeThread();
    // Deleting b from [a, b, c] passes position 1 and wasOnly false. A slug that isn't listed
    // passes -1, which tells the coroutine that there is no row to restore, though the relay is
    // still asked.
    deleteThreadAsync(slug, removed ? position : -1, removed.value_or(InboxThread{}), removed && m_threads.isEmpty());
}

QCoro::Task<> InboxStore::deleteThreadAsync(QString slug, qsizetype position, InboxThread thread, bool wasOnly)
{
    QPointer<InboxStore> self(this);
    std::exception_ptr error;
    try {
        const RelayClient relay = client();
        auto deleting = relay.deleteInboxThread(slug);
        co_await deleting;
    } catch (...) {
        error = std::current_exception();
    }
    // Success needs nothing more, since the row is already gone from the list.
    if (!self || !error)
        co_return;
    // Refused: the thread comes back where it was (unless a refresh brought
    // it back already), and the page says why.
    if (position >= 0 && !threadOf(slug)) {
        QList<InboxThread> restored = m_threads;
        // The list can have shrunk during the wait, and inserting past its end is not allowed:
        // position 3 in a list of 2 becomes 2, the end.
        restored.insert(std::min(position, restored.size()), thread);
        setThreads(std::move(restored));
        // With a row back in the list, the empty state set at deletion no longer holds.
        if (wasOnly || m_threadsState.kind() == InboxLoadState::Kind::Empty)
            setThreadsState(InboxLoadState::loaded());
    }
    // Shown for any refusal, also when there was no row to put back.
    setActionError(
        RelayFailure::from(error).during(QStringLiteral("inbox.error.delete_failed")).text());
}

// ---- files -------------------------------------------------------------------------

void InboxStore::setOpeningFileId(std::optional<QString> id)
{
    if (id == m_openingFileId)
        return;
    m_openingFileId = std::move(id);
    Q_EMIT openingFileIdChanged();
}

void InboxStore::setFileOpenError(std::optional<QString> error)
{
    if (error == m_fileOpenError)
        return;
    m_fileOpenError = std::move(error);
    Q_EMIT fileOpenErrorChanged();
}

void InboxStore::openFileById(const QString &notificationId)
{
    for (const PlatformNotification &notification : m_notifications) {
        if (notification.id == notificationId) {
            const PlatformNotification chosen = notification;  // marking it read replaces the list
            openFile(chosen);
            return;
        }
    }
}

void InboxStore::openFile(const PlatformNotification &given)
{
    // `given` may refer into m_notifications, which markNotificationRead replaces, so the rest
    // works on a copy.
    const PlatformNotification notification = given;
    if (!notification.file)
        return;
    // Comes before the check for a file already opening, so the notification counts as read even
    // when this open is turned away.
    markNotificationRead(notification.id);
    if (m_openingFileId)
        return;
    // Serves as the lock for one open at a time. As long as the store lives, the coroutine has to
    // clear it on each way out, or no further file could be opened.
    setOpeningFileId(notification.id);
    setFileOpenError(std::nullopt);
    openFileAsync(notification);
}

// Fetches the file, picks its name, writes it on a worker thread and hands the path over. The
// caller must have checked that the notification has a file, as it is dereferenced at once. The
// store is checked again after both waits.
QCoro::Task<> InboxStore::openFileAsync(PlatformNotification notification)
{
    QPointer<InboxStore> self(this);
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
        // A 404 gets the wording for an expired file; other failures carry the relay's message.
        if (failure.isStatus(404))
            setFileOpenError(LanguageManager::text(QStringLiteral("inbox.files.expired")));
        else
            setFileOpenError(LanguageManager::text(QStringLiteral("inbox.files.open_failed"), {failure.message()}));
        setOpeningFileId(std::nullopt);
        co_return;
    }
    // The name the relay gave the download; the notification's own when the
    // download named none (or only the fallback "file", which loses the type).
    QString name = download->filename;
    // A download named "file" with a notification naming "report.pdf" is written as "report.pdf",
    // provided safeName accepts that; otherwise the download's name stays.
    if ((name.isEmpty() || name == QLatin1String("file")) && InboxDownloads::safeName(file.filename))
        name = file.filename;
    if (!m_deps.downloads) {
        setFileOpenError(LanguageManager::text(QStringLiteral("inbox.files.open_failed"), {QString()}));
        setOpeningFileId(std::nullopt);
        co_return;
    }
    // The worker gets copies of all it needs, so it touches neither the store nor its members,
    // which may be gone before the write ends. Copying the bytes is cheap, as QByteArray shares
    // its data until one side changes it.
    const InboxDownloads downloads = *m_deps.downloads;
    const QByteArray data = download->data;
    const QString token = file.token;
    const QString mimeType = download->mimeType;
    // Pruning and writing leave the main thread.
    auto writing = QtConcurrent::run([downloads, token, name, data] { return downloads.write(token, name, data); });
    const InboxDownloads::Written written = co_await writing;
    // If the page closed during the write, the file has been written but is not opened.
    if (!self)
        co_return;
    if (!written.ok()) {
        setFileOpenError(LanguageManager::text(QStringLiteral("inbox.files.open_failed"), {written.error}));
        setOpeningFileId(std::nullopt);
        co_return;
    }
    handOver(written.path, mimeType);
    setOpeningFileId(std::nullopt);
}

// Tries the choices in order: the file's own application, then the file manager with the file
// selected, then its folder. The runsCode test must stay ahead of the first open call, because a
// file it matches skips that step.
void InboxStore::handOver(const QString &path, const QString &mimeType)
{
    // A file that could run code is shown in the file manager, never opened.
    if (InboxDownloads::runsCode(path, mimeType)) {
        // The folder is the fallback when there is no revealer or it reports failure; the opener
        // gets the directory, not the file.
        if (!(m_deps.fileRevealer && m_deps.fileRevealer->reveal(path)) && m_deps.fileOpener)
            m_deps.fileOpener->open(QFileInfo(path).absolutePath());
        return;
    }
    // A true result ends the matter; false, or no opener, falls through to the file manager.
    if (m_deps.fileOpener && m_deps.fileOpener->open(path))
        return;
    // No application takes it: shown in the file manager (or its folder opened).
    if (!(m_deps.fileRevealer && m_deps.fileRevealer->reveal(path)) && m_deps.fileOpener)
        m_deps.fileOpener->open(QFileInfo(path).absolutePath());
}

// ---- notification read marks ------------------------------------------------------

void InboxStore::markNotificationRead(const QString &id)
{
    // Stays false for a notification that is unknown or already read, so that a refusal won't turn
    // it unread. The relay is asked in either case.
    bool wasUnread = false;
    const auto listed = std::find_if(m_notifications.cbegin(), m_notifications.cend(),
                                     [&](const PlatformNotification &n) { return n.id == id; });
    if (listed != m_notifications.cend() && !listed->read) {
        wasUnread = true;
        // The change is made on a copy and published through setNotifications; m_notifications
        // stays untouched until then, which keeps `listed` valid for the index.
        QList<PlatformNotification> changed = m_notifications;
        changed[listed - m_notifications.cbegin()].read = true;
        setNotifications(std::move(changed));
    }
    markNotificationReadAsync(id, wasUnread);
}

QCoro::Task<> InboxStore::markNotificationReadAsync(QString id, bool wasUnread)
{
    QPointer<InboxStore> self(this);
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
    // Undoes just what this call changed, in the list as it is now, so that notifications which
    // arrived during the wait are kept.
    if (wasUnread) {
        QList<PlatformNotification> changed = m_notifications;
        for (PlatformNotification &notification : changed) {
            if (notification.id == id)
                notification.read = false;
        }
        setNotifications(std::move(changed));
    }
    setActionError(
        RelayFailure::from(error).during(QStringLiteral("inbox.error.mark_read_failed")).text());
}

void InboxStore::markAllNotificationsRead()
{
    // Remembers which ones this call turns read. With a read and b and c unread the set is {b, c}:
    // a refusal makes those two unread again and leaves a as it was.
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

QCoro::Task<> InboxStore::markAllNotificationsReadAsync(QSet<QString> wereUnread)
{
    QPointer<InboxStore> self(this);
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
    // Starts from the current list rather than a saved one; ids that arrived during the wait
    // aren't in the set and keep their own mark.
    QList<PlatformNotification> changed = m_notifications;
    for (PlatformNotification &notification : changed) {
        if (wereUnread.contains(notification.id))
            notification.read = false;
    }
    setNotifications(std::move(changed));
    setActionError(
        RelayFailure::from(error).during(QStringLiteral("inbox.error.mark_read_failed")).text());
}
