/*
 * Keeps the open thread's messages in step with the relay and publishes them as rows. Opening a
 * thread shows its cached run at once, then fetches the newest page, merges it, stores it in the
 * cache and marks the thread read up to the last message shown. The open slug, the message list,
 * the cached runs, a fetch generation and the epoch of the answer marks are shared by coroutines
 * that overlap. After a wait each one first checks that the store still exists, and those that
 * load pages then check that their result still applies. Read marks and replies go out the same
 * way and report a refusal through a signal or an outcome.
 */
#include "InboxConversationStore.h"

#include "InboxThreadsStore.h"

#include <Foundation/RelayFailure.h>
#include <Foundation/LanguageManager.h>

#include <QPointer>

#include <algorithm>

namespace {

// The limit for each fetch. A page this full is taken to mean that older messages may exist.
constexpr int kPageSize = 50;
// How far back a read mark from the thread list looks for the message its row showed.
constexpr int kReadMarkPages = 10;

// Lowest id first. Paging takes the first entry as the oldest message, and read marks take the
// last as the newest.
QList<InboxMessage> ascending(QList<InboxMessage> page)
{
    std::stable_sort(page.begin(), page.end(), [](const InboxMessage &a, const InboxMessage &b) { return a.id < b.id; });
    return page;
}

} // namespace

InboxConversationStore::InboxConversationStore(InboxThreadsStore &threads, const InboxAnswerMarks &marks,
                                               QObject *parent)
    : QObject(parent), m_threads(threads), m_marks(marks)
{
    // The title and unread counts come from the thread list.
    connect(&m_threads, &InboxThreadsStore::threadsChanged, this, [this] {
        // Rows carry the thread's title as their source name, so a change in the list rebuilds
        // them as well.
        Q_EMIT openThreadChanged();
        publishMessages();
    });
    connect(&m_threads, &InboxThreadsStore::threadDeleted, this, [this](const QString &slug) {
        if (m_openSlug == slug)
            closeThread();
    });
    // A failure already shown is worded again in the new language.
    LanguageManager::follow(this, [this] {
        Q_EMIT messagesStateChanged();
        if (!m_replyOutcome.isNone())
            Q_EMIT replyOutcomeChanged();
        if (!m_messageOpenOutcome.isNone())
            Q_EMIT messageOpenOutcomeChanged();
    });
}

bool InboxConversationStore::holds(double messageId) const
{
    return std::any_of(m_messages.cbegin(), m_messages.cend(),
                       [messageId](const InboxMessage &m) { return m.id == messageId; });
}

// ---- setters ---------------------------------------------------------------------

void InboxConversationStore::setOpenSlug(std::optional<QString> slug)
{
    if (slug == m_openSlug)
        return;
    m_openSlug = std::move(slug);
    Q_EMIT openSlugChanged();
    Q_EMIT openThreadChanged();
}

void InboxConversationStore::setMessages(QList<InboxMessage> messages)
{
    // Equal messages are still published, because the rows also depend on the current time, the
    // title and the answer marks.
    if (messages == m_messages) {
        publishMessages();
        return;
    }
    m_messages = std::move(messages);
    Q_EMIT messagesChanged();
    publishMessages();
}

void InboxConversationStore::setMessagesState(const LoadState &state)
{
    if (state == m_messagesState)
        return;
    m_messagesState = state;
    Q_EMIT messagesStateChanged();
}

void InboxConversationStore::setHasOlderMessages(bool older)
{
    if (older == m_hasOlderMessages)
        return;
    m_hasOlderMessages = older;
    Q_EMIT hasOlderMessagesChanged();
}

void InboxConversationStore::setLoadingOlder(bool loading)
{
    if (loading == m_isLoadingOlder)
        return;
    m_isLoadingOlder = loading;
    Q_EMIT isLoadingOlderChanged();
}

void InboxConversationStore::setPagingAnchor(std::optional<double> anchor)
{
    if (anchor == m_pagingAnchorID)
        return;
    m_pagingAnchorID = anchor;
    Q_EMIT pagingAnchorChanged();
}

void InboxConversationStore::clearPagingAnchor()
{
    setPagingAnchor(std::nullopt);
}

QString InboxConversationStore::openThreadTitle() const
{
    if (!m_openSlug)
        return LanguageManager::text(QStringLiteral("inbox.thread.untitled"));
    const InboxThread *thread = m_threads.threadOf(*m_openSlug);
    return thread ? thread->agentDisplay : *m_openSlug;
}

QString InboxConversationStore::openThreadPaneId() const
{
    const InboxThread *thread = m_openSlug ? m_threads.threadOf(*m_openSlug) : nullptr;
    return thread ? thread->paneId.value_or(QString()) : QString();
}

QString InboxConversationStore::openThreadPaneLabel() const
{
    const InboxThread *thread = m_openSlug ? m_threads.threadOf(*m_openSlug) : nullptr;
    return thread ? thread->paneLabel.value_or(QString()) : QString();
}

InboxMessageItem InboxConversationStore::itemFor(const InboxMessage &message) const
{
    InboxMessageItem::Context context;
    context.loaded = &m_messages;
    context.sourceName = openThreadTitle();
    context.now = QDateTime::currentDateTime();
    const InboxDecisionRef ref{m_openSlug.value_or(QString()), message.id};
    context.isAnswering = m_marks.answering.contains(ref);
    context.failure = m_marks.failureOf(ref);
    return InboxMessageItem(message, context);
}

void InboxConversationStore::publishMessages()
{
    InboxMessageItem::Context context;
    context.loaded = &m_messages;
    context.sourceName = openThreadTitle();
    context.now = QDateTime::currentDateTime();
    const QString slug = m_openSlug.value_or(QString());
    QList<InboxMessageItem> rows;
    rows.reserve(m_messages.size());
    for (const InboxMessage &message : m_messages) {
        // The context is reused from row to row, so both answer fields are set for each message;
        // otherwise a failure would carry over to the next card.
        const InboxDecisionRef ref{slug, message.id};
        context.isAnswering = m_marks.answering.contains(ref);
        context.failure = m_marks.failureOf(ref);
        rows.append(InboxMessageItem(message, context));
    }
    m_messageList.setRows(rows);
    Q_EMIT messagesPublished();
}

// ---- opening and closing ----------------------------------------------------------

void InboxConversationStore::openThread(const QString &slug)
{
    Q_EMIT threadSwitched();
    showThread(slug);
    // A first guess from the cached run: 49 messages give false, 50 give true. loadMessages sets
    // it again from the page it fetches.
    setHasOlderMessages(m_messages.size() > kPageSize - 1);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    loadMessages(slug, true);
}

void InboxConversationStore::showThread(const QString &slug)
{
    setOpenSlug(slug);
    setMessages(m_cachedRuns.value(slug));
    // An empty cached run shows as loading, not as an empty thread, until the relay has answered.
    setMessagesState(m_messages.isEmpty() ? LoadState::loading() : LoadState::loaded());
}

void InboxConversationStore::closeThread()
{
    setOpenSlug(std::nullopt);
    setMessages({});
    setMessagesState(LoadState::idle());
    setReplyOutcome({});
    Q_EMIT threadSwitched();
    // Makes a fetch still in flight drop its page. The slug check alone would let it through if
    // the same thread were shown again by then.
    ++m_messagesFetchGeneration;
}

QCoro::Task<> InboxConversationStore::loadMessages(QString slug, bool preserveOlder)
{
    QPointer<InboxConversationStore> self(this);
    // Each call takes a new number, so when several overlap only the latest may apply its page.
    const qint64 generation = ++m_messagesFetchGeneration;
    const quint64 epoch = m_marks.epoch;
    std::optional<QList<InboxMessage>> page;
    std::exception_ptr error;
    try {
        const RelayClient relay = m_threads.client();
        auto fetching = relay.fetchInboxMessages(slug, std::nullopt, kPageSize);
        page = co_await fetching;
    } catch (...) {
        // Kept for later rather than shown here, because a failure has to pass the same checks as
        // a page: a stale fetch must not put its error on another thread.
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (m_openSlug != slug || m_messagesFetchGeneration != generation)
        co_return;
    if (m_marks.epoch != epoch) {
        // An answer went out or came back meanwhile: the page may show its
        // card open again. The thread is read anew, after it.
        co_await loadMessages(slug, preserveOlder);
        co_return;
    }
    if (!page) {
        // When messages are already on screen, a failed refresh leaves them there and says
        // nothing. The error state is for a thread with nothing to show.
        if (m_messages.isEmpty())
            setMessagesState(LoadState::failed(RelayFailure::from(error)));
        co_return;
    }
    const qsizetype count = page->size();
    QList<InboxMessage> sorted = ascending(std::move(*page));
    QList<InboxMessage> merged;
    // Messages loaded earlier are kept only if the page joins them without a gap, which holds when
    // its oldest message is already held. Had 60 messages arrived since, a page of 50 would begin
    // after everything held, so it replaces the run instead. A page that is not full reaches the
    // start of the thread and needs nothing added. The count is tested first, so constFirst is
    // never called on an empty page.
    if (preserveOlder && count >= kPageSize && holds(sorted.constFirst().id)) {
        // With ids 101 to 200 held and a page of 161 to 210, ids 101 to 160 are kept and the page
        // follows, 110 messages in all. From 161 on the page's copies win, which brings in changes
        // and avoids duplicates.
        const double first = sorted.constFirst().id;
        for (const InboxMessage &message : m_messages) {
            if (message.id < first)
                merged.append(message);
        }
        merged += sorted;
    } else {
        merged = std::move(sorted);
    }
    setMessages(std::move(merged));
    m_cachedRuns.insert(slug, m_messages);
    // Judged by the fetched page alone, so it can be true although the kept messages already reach
    // the start. The next fetch of older ones then comes back short and clears it.
    setHasOlderMessages(count > kPageSize - 1);
    setMessagesState(count == 0 ? LoadState::empty() : LoadState::loaded());
    // Must follow setMessages, because the read mark names the last entry of m_messages.
    markThreadRead(slug);
}

QCoro::Task<> InboxConversationStore::loadOlderMessages()
{
    // Allows one older fetch at a time; two at once would ask for the same page and prepend it
    // twice.
    if (!m_openSlug || m_messages.isEmpty() || !m_hasOlderMessages || m_isLoadingOlder)
        co_return;
    QPointer<InboxConversationStore> self(this);
    const QString slug = *m_openSlug;
    const double oldest = m_messages.constFirst().id;
    const quint64 epoch = m_marks.epoch;
    setLoadingOlder(true);
    std::optional<QList<InboxMessage>> page;
    try {
        const RelayClient relay = m_threads.client();
        auto fetching = relay.fetchInboxMessages(slug, oldest, kPageSize);
        page = co_await fetching;
    } catch (...) {
    }
    if (!self)
        co_return;
    // A failed fetch and a switch to another thread both end quietly. m_hasOlderMessages stays as
    // it was, so a later call can try again.
    if (!page || m_openSlug != slug) {
        setLoadingOlder(false);
        co_return;
    }
    if (m_marks.epoch != epoch) {
        // Fetched across an answer: the same page is asked for again.
        setLoadingOlder(false);
        // The loading flag has to be down before this call, or its opening guard would return at
        // once. The call takes the oldest id and the epoch afresh.
        co_await loadOlderMessages();
        co_return;
    }
    setHasOlderMessages(page->size() > kPageSize - 1);
    if (!page->isEmpty()) {
        // Names the message that was first before the older ones go in. It is set ahead of
        // setMessages so that it is in place when the new rows are announced.
        setPagingAnchor(oldest);
        // Prepends without looking for duplicates, which relies on the page holding only ids below
        // `oldest`.
        setMessages(ascending(std::move(*page)) + m_messages);
        m_cachedRuns.insert(slug, m_messages);
    }
    setLoadingOlder(false);
}

void InboxConversationStore::replaceCard(const InboxMessage &message, const QString &slug)
{
    // The cached run of a thread that is not open stays as it is too; openThread fetches the
    // newest page again.
    if (m_openSlug != slug)
        return;
    // Edits a copy, so that setMessages can still compare it with the old list and announce the
    // change.
    QList<InboxMessage> messages = m_messages;
    for (InboxMessage &entry : messages) {
        if (entry.id == message.id) {
            entry = message;
            break;
        }
    }
    // The cached run is a separate list. Left alone, it would bring the old card back when the
    // thread is next opened.
    const auto cached = m_cachedRuns.find(slug);
    if (cached != m_cachedRuns.end()) {
        for (InboxMessage &entry : *cached) {
            if (entry.id == message.id) {
                entry = message;
                break;
            }
        }
    }
    setMessages(std::move(messages));
}

// ---- read marks -------------------------------------------------------------------

void InboxConversationStore::markThreadRead(const QString &slug)
{
    // The list shows zero at once, before the relay has agreed. The returned count travels with
    // the request so that readMarkRefused can put it back.
    const qint64 unreadBefore = m_threads.setUnreadCount(slug, 0);
    // Read up to the newest message the user has in front of them, never
    // "the whole thread": messages that arrived since stay unread.
    if (m_openSlug == slug && !m_messages.isEmpty())
        markThreadReadOnRelay(slug, m_messages.constLast().id, unreadBefore);
    else
        markThreadReadFromList(slug, unreadBefore);
}

QCoro::Task<> InboxConversationStore::markThreadReadFromList(QString slug, qint64 unreadBefore)
{
    // The row showed the thread's newest message as of its time: the newest
    // message at or before that time is the one the user saw. More may have
    // come since than a page holds, so older pages are read until it shows.
    QPointer<InboxConversationStore> self(this);
    const InboxThread *listed = m_threads.threadOf(slug);
    const bool known = listed != nullptr;
    // Copied before the first wait, as the list entry may have changed by the time a page arrives.
    // For a thread not in the list no time limit applies and its newest message counts.
    const double shownAt = known ? listed->lastAtMs : 0;
    std::optional<double> upTo;
    std::optional<double> before;
    bool anyMessage = false;
    // Ten pages of 50 bound the search to 500 messages.
    for (int pages = 0; pages < kReadMarkPages; ++pages) {
        std::optional<QList<InboxMessage>> page;
        std::exception_ptr error;
        try {
            const RelayClient relay = m_threads.client();
            auto fetching = relay.fetchInboxMessages(slug, before, kPageSize);
            page = co_await fetching;
        } catch (...) {
            error = std::current_exception();
        }
        if (!self)
            co_return;
        if (!page) {
            readMarkRefused(slug, unreadBefore, RelayFailure::from(error));
            co_return;
        }
        if (page->isEmpty())
            break;
        anyMessage = true;
        double oldest = page->constFirst().id;
        for (const InboxMessage &message : *page) {
            oldest = std::min(oldest, message.id);
            // Finds the highest id among messages no later than the row's time. With shownAt 1000
            // and ids 7, 8 and 9 created at 900, 1000 and 1200, it settles on 8, and 9 stays
            // unread.
            if ((!known || message.createdAtMs <= shownAt) && (!upTo || message.id > *upTo))
                upTo = message.id;
        }
        // Stops once a message is found, at a short page, which is the thread's last, or when a
        // page reaches no further back than the one before. Without that last test the same page
        // could be read again and again.
        if (upTo || page->size() < kPageSize || (before && oldest >= *before))
            break;
        before = oldest;
    }
    // A thread with no messages and no unread count ends here quietly, as there is nothing to mark
    // or restore.
    if (!upTo) {
        // Nothing the row showed can be named: the thread stays unread, and
        // the user is told rather than shown a count that comes back.
        if (anyMessage || unreadBefore > 0)
            readMarkRefused(slug, unreadBefore, RelayFailure::notice(QStringLiteral("inbox.error.mark_read_nothing_shown")));
        co_return;
    }
    co_await markThreadReadOnRelay(slug, *upTo, unreadBefore);
}

QCoro::Task<> InboxConversationStore::markThreadReadOnRelay(QString slug, double upToId, qint64 unreadBefore)
{
    QPointer<InboxConversationStore> self(this);
    std::exception_ptr error;
    try {
        const RelayClient relay = m_threads.client();
        auto marking = relay.markInboxRead(slug, upToId);
        co_await marking;
    } catch (...) {
        error = std::current_exception();
    }
    // Success needs no further step, because the unread count was already set to zero before the
    // request.
    if (!self || !error)
        co_return;
    readMarkRefused(slug, unreadBefore, RelayFailure::from(error));
}

void InboxConversationStore::readMarkRefused(const QString &slug, qint64 unreadBefore, const RelayFailure &reason)
{
    // The thread shows its unread messages again, and why.
    if (unreadBefore > 0) {
        const InboxThread *listed = m_threads.threadOf(slug);
        // Restores the count only while it is still zero. If 3 was cleared and the list has since
        // been refreshed to 4, the 4 stays.
        if (listed && listed->unreadCount == 0)
            m_threads.setUnreadCount(slug, unreadBefore);
    }
    Q_EMIT actionRefused(reason.during(QStringLiteral("inbox.error.mark_read_failed")));
}

// ---- replies ---------------------------------------------------------------------

void InboxConversationStore::setSendingReply(bool sending)
{
    if (sending == m_isSendingReply)
        return;
    m_isSendingReply = sending;
    Q_EMIT isSendingReplyChanged();
}

void InboxConversationStore::setReplyOutcome(const ActionOutcome &outcome)
{
    if (outcome == m_replyOutcome)
        return;
    m_replyOutcome = outcome;
    Q_EMIT replyOutcomeChanged();
}

void InboxConversationStore::setMessageOpenOutcome(const ActionOutcome &outcome)
{
    if (outcome == m_messageOpenOutcome)
        return;
    m_messageOpenOutcome = outcome;
    Q_EMIT messageOpenOutcomeChanged();
}

void InboxConversationStore::openMessageText(double messageId)
{
    const auto found = std::find_if(m_messages.cbegin(), m_messages.cend(),
                                    [messageId](const InboxMessage &m) { return m.id == messageId; });
    if (found == m_messages.cend() || !m_openSlug)
        return;
    // The id is a double, and QString::number would write a large one in exponent form, such as
    // 1.23457e+06. As an integer, 42 gives the token "message-42" and a file name ending in
    // "-42.txt".
    const QString id = QString::number(qint64(messageId));
    setMessageOpenOutcome({});
    openMessageTextAsync(QStringLiteral("message-") + id, *m_openSlug + QLatin1Char('-') + id + QStringLiteral(".txt"),
                         found->body);
}

QCoro::Task<> InboxConversationStore::openMessageTextAsync(QString token, QString name, QString text)
{
    QPointer<InboxConversationStore> self(this);
    auto opening = m_threads.openText(std::move(token), std::move(name), std::move(text));
    const std::optional<QString> failure = co_await opening;
    // A value here is the text of a failure. On success the outcome stays cleared, as
    // openMessageText left it.
    if (!self || !failure)
        co_return;
    setMessageOpenOutcome(ActionOutcome::failed(QStringLiteral("inbox.files.open_failed"), {*failure}));
}

void InboxConversationStore::sendReply(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (!m_openSlug || trimmed.isEmpty() || m_isSendingReply)
        return;
    // Raised before the coroutine starts, so a second call made while the reply is on its way
    // returns at the guard above.
    setSendingReply(true);
    setReplyOutcome({});
    sendReplyAsync(*m_openSlug, trimmed);
}

// Both texts are taken by value, since references could dangle once the coroutine is suspended.
QCoro::Task<> InboxConversationStore::sendReplyAsync(QString slug, QString text)
{
    QPointer<InboxConversationStore> self(this);
    std::optional<InboxMessage> stored;
    try {
        const RelayClient relay = m_threads.client();
        auto posting = relay.replyToInboxThread(slug, text);
        stored = co_await posting;
    } catch (...) {
    }
    if (!self)
        co_return;
    if (!stored) {
        // The outcome is set before the flag drops, so code reacting to isSendingReplyChanged
        // already finds it.
        setReplyOutcome(ActionOutcome::failed(QStringLiteral("inbox.store.reply_failed")));
        setSendingReply(false);
        co_return;
    }
    // If the user has moved to another thread, the stored reply is not added to that one. The
    // reply's own thread shows it when it is next loaded.
    if (m_openSlug == slug) {
        // The reply goes at the end without sorting, which keeps the order as long as its id is
        // higher than those held.
        setMessages(m_messages + QList<InboxMessage>{*stored});
        m_cachedRuns.insert(slug, m_messages);
        setMessagesState(LoadState::loaded());
    }
    setSendingReply(false);
}

