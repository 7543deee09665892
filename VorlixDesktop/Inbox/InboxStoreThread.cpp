// InboxStore: the open thread, its pages, read marks and decision jumps.
#include "InboxStore.h"

#include <Account/RelayFailure.h>

#include <Foundation/LanguageManager.h>

#include <QPointer>

#include <algorithm>

namespace {

// Also the test for older messages: a full page of 50 counts as a sign of more. A thread of
// exactly 50 messages therefore asks once more, gets an empty page, and the flag is turned off
// then.
constexpr int kPageSize = 50;
// How far back a read mark from the thread list looks for the message its row showed.
constexpr int kReadMarkPages = 10;

bool holdsId(const QList<InboxMessage> &messages, double id)
{
    return std::any_of(messages.cbegin(), messages.cend(), [id](const InboxMessage &m) { return m.id == id; });
}

// Puts a page in rising id order, whatever order it came in. The paging and read mark code relies
// on this: the first message held is taken as the oldest, the last as the newest.
QList<InboxMessage> ascending(QList<InboxMessage> page)
{
    std::stable_sort(page.begin(), page.end(), [](const InboxMessage &a, const InboxMessage &b) { return a.id < b.id; });
    return page;
}

} // namespace

// ---- setters ---------------------------------------------------------------------

void InboxStore::setOpenSlug(std::optional<QString> slug)
{
    if (slug == m_openSlug)
        return;
    m_openSlug = std::move(slug);
    Q_EMIT openSlugChanged();
    Q_EMIT openThreadChanged();
}

void InboxStore::setMessages(QList<InboxMessage> messages)
{
    // An unchanged list still republishes its rows: they also depend on the answers under way,
    // their failures, the thread's title and the present time, none of which this comparison sees.
    if (messages == m_messages) {
        publishMessages();
        return;
    }
    m_messages = std::move(messages);
    Q_EMIT messagesChanged();
    publishMessages();
}

void InboxStore::setMessagesState(const InboxLoadState &state)
{
    if (state == m_messagesState)
        return;
    m_messagesState = state;
    Q_EMIT messagesStateChanged();
}

void InboxStore::setHasOlderMessages(bool older)
{
    if (older == m_hasOlderMessages)
        return;
    m_hasOlderMessages = older;
    Q_EMIT hasOlderMessagesChanged();
}

void InboxStore::setLoadingOlder(bool loading)
{
    if (loading == m_isLoadingOlder)
        return;
    m_isLoadingOlder = loading;
    Q_EMIT isLoadingOlderChanged();
}

void InboxStore::setPagingAnchor(std::optional<double> anchor)
{
    if (anchor == m_pagingAnchorID)
        return;
    m_pagingAnchorID = anchor;
    Q_EMIT pagingAnchorChanged();
}

void InboxStore::clearPagingAnchor()
{
    setPagingAnchor(std::nullopt);
}

void InboxStore::setPendingJump(std::optional<InboxDecisionRef> jump)
{
    if (jump == m_pendingJump)
        return;
    m_pendingJump = std::move(jump);
    Q_EMIT pendingDecisionJumpChanged();
}

void InboxStore::setPresentedDecision(std::optional<InboxMessage> message)
{
    if (message == m_presentedDecision)
        return;
    m_presentedDecision = std::move(message);
    Q_EMIT presentedDecisionChanged();
}

// The pointer leads into m_threads and holds only until that list is replaced, so copy what you
// need from it before a co_await.
const InboxThread *InboxStore::threadOf(const QString &slug) const
{
    for (const InboxThread &thread : m_threads) {
        if (thread.agentSlug == slug)
            return &thread;
    }
    return nullptr;
}

// With no open thread this is the untitled text; with an open slug that is not in the thread list,
// the slug itself stands in for the display name.
QString InboxStore::openThreadTitle() const
{
    if (!m_openSlug)
        return LanguageManager::text(QStringLiteral("inbox.thread.untitled"));
    const InboxThread *thread = threadOf(*m_openSlug);
    return thread ? thread->agentDisplay : *m_openSlug;
}

QString InboxStore::openThreadPaneId() const
{
    const InboxThread *thread = m_openSlug ? threadOf(*m_openSlug) : nullptr;
    return thread ? thread->paneId.value_or(QString()) : QString();
}

QString InboxStore::openThreadPaneLabel() const
{
    const InboxThread *thread = m_openSlug ? threadOf(*m_openSlug) : nullptr;
    return thread ? thread->paneLabel.value_or(QString()) : QString();
}

// Rebuilds each row from its message and the answer state kept in m_answering and m_failures. Both
// are looked up by slug and message id together, so an answer in one thread does not mark a
// message of another.
void InboxStore::publishMessages()
{
    InboxMessageItem::Context context;
    context.loaded = &m_messages;
    context.sourceName = openThreadTitle();
    context.now = QDateTime::currentDateTime();
    const QString slug = m_openSlug.value_or(QString());
    QList<InboxMessageItem> rows;
    rows.reserve(m_messages.size());
    for (const InboxMessage &message : m_messages) {
        const InboxDecisionRef ref{slug, message.id};
        context.isAnswering = m_answering.contains(ref);
        const auto failure = m_failures.constFind(ref);
        context.failure = failure != m_failures.constEnd() ? std::optional(*failure) : std::nullopt;
        rows.append(InboxMessageItem(message, context));
    }
    m_messageList.setRows(rows);
    // The presented decision's item is built from the same answer state, title and time as the
    // rows, so its readers must read it again too.
    Q_EMIT presentedDecisionChanged();
}

// Built anew on each call and not stored. It looks up the answer state just as publishMessages
// does; a change to the context there belongs here as well.
InboxMessageItem InboxStore::presentedDecisionItem() const
{
    if (!m_presentedDecision)
        return {};
    InboxMessageItem::Context context;
    context.loaded = &m_messages;
    context.sourceName = openThreadTitle();
    context.now = QDateTime::currentDateTime();
    const InboxDecisionRef ref{m_openSlug.value_or(QString()), m_presentedDecision->id};
    context.isAnswering = m_answering.contains(ref);
    const auto failure = m_failures.constFind(ref);
    context.failure = failure != m_failures.constEnd() ? std::optional(*failure) : std::nullopt;
    return InboxMessageItem(*m_presentedDecision, context);
}

// ---- opening and closing ----------------------------------------------------------

void InboxStore::openThread(const QString &slug)
{
    // The jump and the presented decision belong to the thread being left, so they go before the
    // slug changes. openDecision follows nearly the same steps but sets a jump here instead.
    setPendingJump(std::nullopt);
    setPresentedDecision(std::nullopt);
    setOpenSlug(slug);
    // The messages kept from the last visit show at once while the relay is asked. The slug must
    // be set before this, because publishing the rows uses it for their title and answer lookups.
    setMessages(m_cachedRuns.value(slug));
    setMessagesState(m_messages.isEmpty() ? InboxLoadState::loading() : InboxLoadState::loaded());
    // A first guess from the kept messages, until the reply settles it: 120 kept messages give
    // true, 12 give false.
    setHasOlderMessages(m_messages.size() > kPageSize - 1);
    loadMessages(slug, true);
}

// The kept messages in m_cachedRuns stay, so opening the thread again shows them at once. Raising
// the generation makes a load still under way drop its page when it resumes.
void InboxStore::closeThread()
{
    setOpenSlug(std::nullopt);
    setMessages({});
    setMessagesState(InboxLoadState::idle());
    setReplyError(std::nullopt);
    setPresentedDecision(std::nullopt);
    setPendingJump(std::nullopt);
    ++m_messagesFetchGeneration;
}

// Reads the newest page and joins it to what is held. The slug is taken by value because the
// coroutine outlives the call, and a reference could dangle after the first co_await.
QCoro::Task<> InboxStore::loadMessages(QString slug, bool preserveOlder)
{
    // The store can be destroyed while the reply is awaited, so self is tested after each co_await
    // before a member is touched.
    QPointer<InboxStore> self(this);
    const qint64 generation = ++m_messagesFetchGeneration;
    const quint64 epoch = m_answerEpoch;
    std::optional<QList<InboxMessage>> page;
    std::exception_ptr error;
    try {
        const RelayClient relay = client();
        auto fetching = relay.fetchInboxMessages(slug, std::nullopt, kPageSize);
        page = co_await fetching;
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    // Another thread may have been opened, or a later load of this one begun. Just the latest load
    // may apply its page; an older reply landing last would undo newer messages.
    if (m_openSlug != slug || m_messagesFetchGeneration != generation)
        co_return;
    if (m_answerEpoch != epoch) {
        // An answer went out or came back meanwhile: the page may show its
        // card open again. The thread is read anew, after it.
        co_await loadMessages(slug, preserveOlder);
        co_return;
    }
    // A failed reload does not take messages off the screen: the failure becomes the state just
    // when there is nothing to show.
    if (!page) {
        if (m_messages.isEmpty())
            setMessagesState(InboxLoadState::failed(RelayFailure::from(error)));
        co_return;
    }
    const qsizetype count = page->size();
    QList<InboxMessage> sorted = ascending(std::move(*page));
    QList<InboxMessage> merged;
    // Older messages are kept when a full page overlaps them. Holding 1 to 120 and getting 101 to
    // 150 keeps 1 to 100 and adds the page. If the page began at 130, messages 121 to 129 could be
    // missing, so the page replaces the list. A short page is the whole thread and replaces it
    // too. The count test comes first, as constFirst needs a page that is not empty.
    if (preserveOlder && count >= kPageSize && holdsId(m_messages, sorted.constFirst().id)) {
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
    setHasOlderMessages(count > kPageSize - 1);
    setMessagesState(count == 0 ? InboxLoadState::empty() : InboxLoadState::loaded());
    // Comes after setMessages, because the mark names the last message held at this point.
    markThreadRead(slug);
}

// Puts the page before the oldest held message in front of the list. A second call while one is
// loading returns at once; otherwise the same page could be added twice.
QCoro::Task<> InboxStore::loadOlderMessages()
{
    if (!m_openSlug || m_messages.isEmpty() || !m_hasOlderMessages || m_isLoadingOlder)
        co_return;
    QPointer<InboxStore> self(this);
    const QString slug = *m_openSlug;
    // The oldest id is both the cursor for the request and, later, the paging anchor.
    const double oldest = m_messages.constFirst().id;
    const quint64 epoch = m_answerEpoch;
    setLoadingOlder(true);
    std::optional<QList<InboxMessage>> page;
    try {
        const RelayClient relay = client();
        auto fetching = relay.fetchInboxMessages(slug, oldest, kPageSize);
        page = co_await fetching;
    } catch (...) {
    }
    if (!self)
        co_return;
    // On failure the list and m_hasOlderMessages stay as they were, so the page can be asked for
    // again. The loading flag is cleared even after a change of thread, as the store has one flag
    // for whichever thread is open.
    if (!page || m_openSlug != slug) {
        setLoadingOlder(false);
        co_return;
    }
    if (m_answerEpoch != epoch) {
        // Fetched across an answer: the same page is asked for again.
        setLoadingOlder(false);
        co_await loadOlderMessages();
        co_return;
    }
    setHasOlderMessages(page->size() > kPageSize - 1);
    if (!page->isEmpty()) {
        // The anchor is the message that was first until now. It is set before the rows change, so
        // it is already there when the longer list is published.
        setPagingAnchor(oldest);
        setMessages(ascending(std::move(*page)) + m_messages);
        m_cachedRuns.insert(slug, m_messages);
    }
    setLoadingOlder(false);
}

// ---- read marks -------------------------------------------------------------------

void InboxStore::markThreadRead(const QString &slug)
{
    // The count is zeroed at once, before the relay agrees. The old count travels with the request
    // so that readMarkRefused can put it back.
    qint64 unreadBefore = 0;
    const auto listed = std::find_if(m_threads.cbegin(), m_threads.cend(),
                                     [&](const InboxThread &thread) { return thread.agentSlug == slug; });
    if (listed != m_threads.cend() && listed->unreadCount != 0) {
        unreadBefore = listed->unreadCount;
        // The change is made on a copy and handed to setThreads, which needs to see a difference
        // from m_threads to publish it.
        QList<InboxThread> changed = m_threads;
        changed[listed - m_threads.cbegin()].unreadCount = 0;
        setThreads(std::move(changed));
    }
    // Read up to the newest message the user has in front of them, never
    // "the whole thread": messages that arrived since stay unread.
    if (m_openSlug == slug && !m_messages.isEmpty())
        markThreadReadOnRelay(slug, m_messages.constLast().id, unreadBefore);
    else
        markThreadReadFromList(slug, unreadBefore);
}

// Looks at no more than 10 pages of 50, so 500 messages, for the one to name to the relay.
QCoro::Task<> InboxStore::markThreadReadFromList(QString slug, qint64 unreadBefore)
{
    // The row showed the thread's newest message as of its time: the newest
    // message at or before that time is the one the user saw. More may have
    // come since than a page holds, so older pages are read until it shows.
    QPointer<InboxStore> self(this);
    const InboxThread *listed = threadOf(slug);
    const bool known = listed != nullptr;
    // Copied now, since the listed thread may be gone or replaced after the first co_await. For a
    // thread that is not listed there is no time to compare with, and the newest message of the
    // first page is taken.
    const double shownAt = known ? listed->lastAtMs : 0;
    std::optional<double> upTo;
    std::optional<double> before;
    bool anyMessage = false;
    for (int pages = 0; pages < kReadMarkPages; ++pages) {
        std::optional<QList<InboxMessage>> page;
        std::exception_ptr error;
        try {
            const RelayClient relay = client();
            auto fetching = relay.fetchInboxMessages(slug, before, kPageSize);
            page = co_await fetching;
        } catch (...) {
            error = std::current_exception();
        }
        if (!self)
            co_return;
        if (!page) {
            readMarkRefused(slug, unreadBefore, RelayFailure::from(error).text());
            co_return;
        }
        if (page->isEmpty())
            break;
        anyMessage = true;
        double oldest = page->constFirst().id;
        for (const InboxMessage &message : *page) {
            oldest = std::min(oldest, message.id);
            // Keeps the highest id among the messages the row could have shown. With a row time of
            // 1000 and messages 7 at 900, 8 at 1000 and 9 at 1100, the result is 8, and 9 stays
            // unread.
            if ((!known || message.createdAtMs <= shownAt) && (!upTo || message.id > *upTo))
                upTo = message.id;
        }
        // The search ends at a match, at a short page, which is the start of the thread, or when
        // the oldest id did not go below the last cursor. Without that last test the same page
        // could be asked for again.
        if (upTo || page->size() < kPageSize || (before && oldest >= *before))
            break;
        before = oldest;
    }
    // A thread with no messages and no earlier unread count ends here in silence, as there was
    // nothing to mark.
    if (!upTo) {
        // Nothing the row showed can be named: the thread stays unread, and
        // the user is told rather than shown a count that comes back.
        if (anyMessage || unreadBefore > 0)
            readMarkRefused(slug, unreadBefore, LanguageManager::text(QStringLiteral("inbox.error.mark_read_nothing_shown")));
        co_return;
    }
    co_await markThreadReadOnRelay(slug, *upTo, unreadBefore);
}

// Success changes nothing here, because markThreadRead has already zeroed the count. A failure
// goes to readMarkRefused with the count from before.
QCoro::Task<> InboxStore::markThreadReadOnRelay(QString slug, double upToId, qint64 unreadBefore)
{
    QPointer<InboxStore> self(this);
    std::exception_ptr error;
    try {
        const RelayClient relay = client();
        auto marking = relay.markInboxRead(slug, upToId);
        co_await marking;
    } catch (...) {
        error = std::current_exception();
    }
    if (!self || !error)
        co_return;
    readMarkRefused(slug, unreadBefore, RelayFailure::from(error).text());
}

void InboxStore::readMarkRefused(const QString &slug, qint64 unreadBefore, const QString &reason)
{
    // The thread shows its unread messages again, and why.
    if (unreadBefore > 0) {
        // The old count returns just to a thread still listed with zero. If a refresh has brought
        // a new count meanwhile, that one is newer and stays.
        const auto listed = std::find_if(m_threads.cbegin(), m_threads.cend(), [&](const InboxThread &thread) {
            return thread.agentSlug == slug && thread.unreadCount == 0;
        });
        if (listed != m_threads.cend()) {
            QList<InboxThread> changed = m_threads;
            changed[listed - m_threads.cbegin()].unreadCount = unreadBefore;
            setThreads(std::move(changed));
        }
    }
    setActionError(LanguageManager::text(QStringLiteral("inbox.error.mark_read_failed"), {reason}));
}

// ---- decision jumps ----------------------------------------------------------------

void InboxStore::openDecisionAt(int index)
{
    if (m_openDecisions.isEmpty())
        return;
    // A negative index means the first decision, while one past the end does nothing: with three
    // open decisions, -1 opens the first and 3 is ignored.
    if (index < 0)
        index = 0;
    if (index >= m_openDecisions.size())
        return;
    // Copied, so the decision does not depend on m_openDecisions staying the same while the thread
    // is opened.
    const OpenInboxDecision chosen = m_openDecisions.at(index);
    openDecision(chosen);
}

void InboxStore::openDecision(const OpenInboxDecision &decision)
{
    setPresentedDecision(std::nullopt);
    // Set before the messages are shown, so a view that already has the decision among the kept
    // messages finds the jump waiting.
    setPendingJump(decision.ref());
    setOpenSlug(decision.slug);
    setMessages(m_cachedRuns.value(decision.slug));
    setMessagesState(m_messages.isEmpty() ? InboxLoadState::loading() : InboxLoadState::loaded());
    openDecisionAsync(decision);
}

// Waits for the newest page, then picks one of two ways: a decision among the loaded messages
// leaves the jump pending for the view, an older one is presented by itself.
QCoro::Task<> InboxStore::openDecisionAsync(OpenInboxDecision decision)
{
    QPointer<InboxStore> self(this);
    const InboxDecisionRef ref = decision.ref();
    co_await loadMessages(decision.slug, true);
    if (!self)
        co_return;
    // The user may have gone to another thread or decision during the load; that later choice must
    // not be overridden.
    if (m_openSlug != decision.slug || m_pendingJump != ref)
        co_return;
    if (holdsId(m_messages, decision.message.id))
        co_return;  // the thread view scrolls to it
    setPendingJump(std::nullopt);
    setPresentedDecision(decision.message);
}

// Clears the jump just when slug and id both match, so a late report about an earlier jump leaves
// a newer one in place.
void InboxStore::consumeDecisionJump(const QString &slug, double messageId)
{
    if (m_pendingJump == InboxDecisionRef{slug, messageId})
        setPendingJump(std::nullopt);
}

// Loads older pages until the presented decision is among the messages, then trades the
// presentation for a jump to it.
QCoro::Task<> InboxStore::pageBackToPresentedDecision()
{
    if (!m_presentedDecision)
        co_return;
    const double target = m_presentedDecision->id;
    if (!m_openSlug)
        co_return;
    QPointer<InboxStore> self(this);
    while (m_hasOlderMessages && !holdsId(m_messages, target)) {
        // The first id before and after shows whether a page was added. A failed or refused load
        // leaves it the same, and without this check the loop could go on without end.
        const std::optional<double> firstBefore =
            m_messages.isEmpty() ? std::nullopt : std::optional<double>(m_messages.constFirst().id);
        co_await loadOlderMessages();
        if (!self)
            co_return;
        const std::optional<double> firstAfter =
            m_messages.isEmpty() ? std::nullopt : std::optional<double>(m_messages.constFirst().id);
        if (firstAfter == firstBefore)
            break;
    }
    // The thread may have been closed during the loads, so the slug is tested again. The
    // presentation and the anchor are cleared before the jump is set, leaving the jump as the one
    // position asked for.
    if (holdsId(m_messages, target) && m_openSlug) {
        setPresentedDecision(std::nullopt);
        setPagingAnchor(std::nullopt);
        setPendingJump(InboxDecisionRef{*m_openSlug, target});
    }
}
