/*
 * Collects the open decision cards of the account's threads, leads the user to one of them, and
 * posts answers. Threads are read page by page into a list that is taken over only if marks.epoch
 * has not moved since the read began; answerDecision() moves it before and after its post. A jump
 * waits in m_pendingJump while the card's thread loads, and becomes m_presentedDecision when the
 * loaded messages lack the card. Coroutines that use members after a co_await first check a
 * QPointer, because the store may be destroyed while they are suspended.
 */
#include "InboxDecisionsStore.h"

#include "DecisionDeadline.h"
#include "InboxConversationStore.h"
#include "InboxThreadsStore.h"

#include <Foundation/RelayFailure.h>
#include <Foundation/LanguageManager.h>

#include <QPointer>

#include <algorithm>

namespace {

// In refreshDecision() a page of exactly this size means older messages may remain; a shorter one
// ends the search.
constexpr int kDecisionPageSize = 200;

// The payload and its decision are both optional, so they are tested before the state is read.
bool isOpenDecisionCard(const InboxMessage &message)
{
    return message.payload && message.payload->card == InboxPayload::Card::Decision && message.payload->decision
           && message.payload->decision->state == InboxDecision::State::Open;
}

} // namespace

InboxDecisionsStore::InboxDecisionsStore(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(dependencies)
{
    // The rows' ages are worded again in the new language.
    LanguageManager::follow(this,
            [this] { m_openDecisionList.refreshAll(); });
    // The counts fall back to the thread list's while no decision list is read.
    connect(&m_deps.threads, &InboxThreadsStore::countsChanged, this, &InboxDecisionsStore::countsChanged);
    // The presented card's row follows the open thread's rows.
    connect(&m_deps.conversation, &InboxConversationStore::messagesPublished, this,
            &InboxDecisionsStore::presentedDecisionChanged);
    // A thread the user opens or closes ends any jump.
    connect(&m_deps.conversation, &InboxConversationStore::threadSwitched, this, [this] {
        setPresentedDecision(std::nullopt);
        setPendingJump(std::nullopt);
    });
}

// The marks are edited in place, so this has to follow each group of edits. Publishing the rows
// also raises presentedDecisionChanged through the connection to messagesPublished.
void InboxDecisionsStore::marksChanged()
{
    m_deps.conversation.publishMessages();
    Q_EMIT decisionStateChanged();
}

InboxMessageItem InboxDecisionsStore::presentedDecisionItem() const
{
    return m_presentedDecision ? m_deps.conversation.itemFor(*m_presentedDecision) : InboxMessageItem();
}

// Sums the counts the relay reports, not the cards read, so it can differ from the size of
// openDecisions(). A missing or negative count adds nothing: 2, none and -1 give 2.
qint64 InboxDecisionsStore::openDecisionCount() const
{
    const QList<InboxThread> &source = m_decisionThreads.isEmpty() ? m_deps.threads.threads() : m_decisionThreads;
    qint64 total = 0;
    for (const InboxThread &thread : source)
        total += std::max<qint64>(0, thread.decisionCount.value_or(0));
    return total;
}

// Reads the thread list, then pages through each thread that reports decisions, and hands both
// results over together at the end. A failed read falls back to what is already known instead of
// emptying the list.
QCoro::Task<> InboxDecisionsStore::refreshOpenDecisions()
{
    QPointer<InboxDecisionsStore> self(this);
    // Compared again after the last read, to notice an answer that began or finished in between.
    const quint64 epoch = m_deps.marks.epoch;
    std::optional<QList<InboxThread>> all;
    try {
        const RelayClient relay = m_deps.threads.client();
        auto fetching = relay.fetchInboxThreads(QStringLiteral("all"));
        all = co_await fetching;
    } catch (...) {
    }
    if (!self)
        co_return;
    QList<InboxThread> decisionThreads;
    if (all) {
        decisionThreads = std::move(*all);
    } else {
        // Without a fresh list, the page's own threads are used, plus those of the last read that
        // it does not contain, so one failed request does not drop their decisions.
        decisionThreads = m_deps.threads.threads();
        for (const InboxThread &previous : m_decisionThreads) {
            const bool listed = std::any_of(m_deps.threads.threads().cbegin(), m_deps.threads.threads().cend(), [&](const InboxThread &thread) {
                return thread.agentSlug == previous.agentSlug;
            });
            if (!listed)
                decisionThreads.append(previous);
        }
    }

    QList<OpenInboxDecision> collected;
    for (const InboxThread &thread : decisionThreads) {
        if (!thread.decisionCount || *thread.decisionCount <= 0)
            continue;
        // Open cards still to be found by the thread's count. With a count of 3 and 2 open cards
        // on a full first page, 1 remains and the next older page is read.
        qint64 remaining = *thread.decisionCount;
        std::optional<double> before;
        while (true) {
            std::optional<QList<InboxMessage>> page;
            try {
                const RelayClient relay = m_deps.threads.client();
                auto fetching = relay.fetchInboxMessages(thread.agentSlug, before, 200);
                page = co_await fetching;
            } catch (...) {
            }
            if (!self)
                co_return;
            if (!page) {
                // Keep what was known of this thread.
                for (const OpenInboxDecision &known : m_openDecisions) {
                    if (known.slug == thread.agentSlug)
                        collected.append(known);
                }
                break;
            }
            qint64 appended = 0;
            for (const InboxMessage &message : *page) {
                if (message.payload && message.payload->card == InboxPayload::Card::Decision
                    && message.payload->decision && message.payload->decision->state == InboxDecision::State::Open) {
                    collected.append({thread.agentSlug, thread.agentDisplay, message});
                    ++appended;
                }
            }
            remaining -= appended;
            // Goes on only after a full page, while cards are still missing and the oldest id has
            // moved. Without the last test, a relay answering with the same page again would keep
            // this loop running.
            if (page->size() == 200) {
                double oldest = page->constFirst().id;
                for (const InboxMessage &message : *page)
                    oldest = std::min(oldest, message.id);
                if ((!before || oldest != *before) && remaining >= 1) {
                    before = oldest;
                    continue;
                }
            }
            break;
        }
    }

    // One entry per card; a later one replaces an earlier one.
    QList<OpenInboxDecision> unique;
    // Maps a card's id to its index in unique, so a replacement keeps the place of the first
    // entry. Doubles can arise when a later page fails and the known cards are added beside those
    // already read.
    QHash<QString, qsizetype> positions;
    for (const OpenInboxDecision &decision : collected) {
        const QString id = decision.id();
        const auto found = positions.constFind(id);
        if (found != positions.constEnd()) {
            unique[*found] = decision;
        } else {
            positions.insert(id, unique.size());
            unique.append(decision);
        }
    }
    // Newest first, which makes index 0 the newest card for openDecisionAt(). Cards of the same
    // time keep their thread order.
    std::stable_sort(unique.begin(), unique.end(), [](const OpenInboxDecision &a, const OpenInboxDecision &b) {
        return a.message.createdAtMs > b.message.createdAtMs;
    });
    // Read across an answer, the list may hold the answered card: the
    // answer's own refresh, begun after it, decides.
    if (m_deps.marks.epoch != epoch)
        co_return;
    setOpenDecisions(std::move(decisionThreads), std::move(unique));
}

void InboxDecisionsStore::setOpenDecisions(QList<InboxThread> decisionThreads, QList<OpenInboxDecision> decisions)
{
    m_decisionThreads = std::move(decisionThreads);
    // An equal list leaves the model's rows alone. The counts are announced regardless, since the
    // threads may carry new counts while the cards are the same.
    if (decisions != m_openDecisions) {
        m_openDecisions = std::move(decisions);
        m_openDecisionList.setRows(m_openDecisions);
        Q_EMIT openDecisionsChanged();
    }
    Q_EMIT countsChanged();
}

void InboxDecisionsStore::setPendingJump(std::optional<InboxDecisionRef> jump)
{
    if (jump == m_pendingJump)
        return;
    m_pendingJump = std::move(jump);
    Q_EMIT pendingDecisionJumpChanged();
}

void InboxDecisionsStore::setPresentedDecision(std::optional<InboxMessage> message)
{
    if (message == m_presentedDecision)
        return;
    m_presentedDecision = std::move(message);
    Q_EMIT presentedDecisionChanged();
}

// Compares the presented card with m_openDecisions, so that list should be refreshed first. A card
// that still looks open but is no longer listed was probably answered elsewhere, and its thread is
// searched for the current state.
QCoro::Task<> InboxDecisionsStore::refreshPresentedDecision()
{
    const std::optional<QString> &openSlug = m_deps.conversation.openSlug();
    if (!openSlug || !m_presentedDecision || !m_presentedDecision->payload || !m_presentedDecision->payload->decision
        || m_presentedDecision->payload->decision->state != InboxDecision::State::Open)
        co_return;
    const QString slug = *openSlug;
    const double id = m_presentedDecision->id;
    const bool stillListed = std::any_of(m_openDecisions.cbegin(), m_openDecisions.cend(),
                                         [&](const OpenInboxDecision &d) { return d.slug == slug && d.message.id == id; });
    if (!stillListed)
        co_await refreshDecision(slug, id);
}

// ---- jumps ---------------------------------------------------------------------------

void InboxDecisionsStore::openDecisionAt(int index)
{
    if (m_openDecisions.isEmpty())
        return;
    if (index < 0)
        index = 0;
    // A row past the end, for instance one tapped just as the list shrank, opens nothing.
    if (index >= m_openDecisions.size())
        return;
    // A copy, because openDecision() takes a reference and raises signals before its last use of
    // it; a list replaced meanwhile would leave that reference dangling.
    const OpenInboxDecision chosen = m_openDecisions.at(index);
    openDecision(chosen);
}

void InboxDecisionsStore::openDecision(const OpenInboxDecision &decision)
{
    setPresentedDecision(std::nullopt);
    setPendingJump(decision.ref());
    // Not openThread(), whose threadSwitched() would clear the jump set just above.
    m_deps.conversation.showThread(decision.slug);
    openDecisionAsync(decision);
}

QCoro::Task<> InboxDecisionsStore::openDecisionAsync(OpenInboxDecision decision)
{
    QPointer<InboxDecisionsStore> self(this);
    const InboxDecisionRef ref = decision.ref();
    co_await m_deps.conversation.loadMessages(decision.slug, true);
    if (!self)
        co_return;
    // During the load the user may have changed threads or picked another decision; this jump then
    // no longer counts and must not touch the newer one.
    if (m_deps.conversation.openSlug() != decision.slug || m_pendingJump != ref)
        co_return;
    // The pending jump stays set here until consumeDecisionJump() ends it.
    if (m_deps.conversation.holds(decision.message.id))
        co_return;  // the thread view scrolls to it
    setPendingJump(std::nullopt);
    setPresentedDecision(decision.message);
}

void InboxDecisionsStore::consumeDecisionJump(const QString &slug, double messageId)
{
    // Only the jump that was actually reached is ended; a late call for an earlier card leaves a
    // newer jump waiting.
    if (m_pendingJump == InboxDecisionRef{slug, messageId})
        setPendingJump(std::nullopt);
}

// Loads older pages until the open thread holds the presented card, then swaps the card shown on
// its own for a jump to its row.
QCoro::Task<> InboxDecisionsStore::pageBackToPresentedDecision()
{
    if (!m_presentedDecision)
        co_return;
    const double target = m_presentedDecision->id;
    if (!m_deps.conversation.openSlug())
        co_return;
    QPointer<InboxDecisionsStore> self(this);
    while (m_deps.conversation.hasOlderMessages() && !m_deps.conversation.holds(target)) {
        const std::optional<double> firstBefore =
            m_deps.conversation.messages().isEmpty() ? std::nullopt : std::optional<double>(m_deps.conversation.messages().constFirst().id);
        co_await m_deps.conversation.loadOlderMessages();
        if (!self)
            co_return;
        const std::optional<double> firstAfter =
            m_deps.conversation.messages().isEmpty() ? std::nullopt : std::optional<double>(m_deps.conversation.messages().constFirst().id);
        // The first message's id shows whether the load brought anything. Going from 500 to 300
        // continues; 500 both times means no progress, and stopping avoids an endless loop.
        if (firstAfter == firstBefore)
            break;
    }
    if (m_deps.conversation.holds(target) && m_deps.conversation.openSlug()) {
        setPresentedDecision(std::nullopt);
        m_deps.conversation.setPagingAnchor(std::nullopt);
        setPendingJump(InboxDecisionRef{*m_deps.conversation.openSlug(), target});
    }
}

// ---- answering -------------------------------------------------------------------------

std::optional<InboxMessage> InboxDecisionsStore::decisionMessage(const InboxDecisionRef &ref) const
{
    // Only cards of the open thread can be found, so answerDecision() does nothing for a card of
    // another thread.
    if (m_deps.conversation.openSlug() != ref.slug)
        return std::nullopt;
    // Looked at first, since the presented card may not be among the loaded messages.
    if (m_presentedDecision && m_presentedDecision->id == ref.messageID)
        return m_presentedDecision;
    for (const InboxMessage &message : m_deps.conversation.messages()) {
        if (message.id == ref.messageID)
            return message;
    }
    return std::nullopt;
}

void InboxDecisionsStore::replaceDecisionCard(const InboxMessage &message, const QString &slug)
{
    // With another thread open nothing is replaced here; the callers' refreshOpenDecisions() still
    // updates the list.
    if (m_deps.conversation.openSlug() != slug)
        return;
    if (m_presentedDecision && m_presentedDecision->id == message.id)
        setPresentedDecision(message);
    m_deps.conversation.replaceCard(message, slug);
}

// Searches the thread from its newest page back for one card, shows what it finds, and then
// refreshes threads and decisions. Returns the card's state, or nothing when it was not found, a
// read failed, the store is gone, or an answer moved the epoch.
QCoro::Task<std::optional<InboxDecision::State>> InboxDecisionsStore::refreshDecision(QString slug, double messageId)
{
    QPointer<InboxDecisionsStore> self(this);
    const quint64 epoch = m_deps.marks.epoch;
    std::optional<double> before;
    while (true) {
        std::optional<QList<InboxMessage>> page;
        try {
            const RelayClient relay = m_deps.threads.client();
            auto fetching = relay.fetchInboxMessages(slug, before, kDecisionPageSize);
            page = co_await fetching;
        } catch (...) {
        }
        // A page read across an answer may hold the card as it was before, so it is dropped rather
        // than shown over the newer one.
        if (!self || !page || m_deps.marks.epoch != epoch)
            co_return std::nullopt;
        const auto found = std::find_if(page->cbegin(), page->cend(),
                                        [messageId](const InboxMessage &m) { return m.id == messageId; });
        if (found != page->cend()) {
            const InboxMessage card = *found;
            replaceDecisionCard(card, slug);
            co_await m_deps.threads.refreshThreads();
            if (!self)
                co_return std::nullopt;
            co_await refreshOpenDecisions();
            if (!self)
                co_return std::nullopt;
            if (!card.payload || !card.payload->decision)
                co_return std::nullopt;
            co_return card.payload->decision->state;
        }
        if (page->size() != kDecisionPageSize)
            co_return std::nullopt;
        double smallest = page->constFirst().id;
        for (const InboxMessage &message : *page)
            smallest = std::min(smallest, message.id);
        // An older page can help only if the id lies below this one. With ids 301 to 500 on the
        // page, 120 is searched for before 301, while a missing 350 ends the search.
        if (messageId < smallest && (!before || smallest != *before)) {
            before = smallest;
            continue;
        }
        co_return std::nullopt;
    }
}

void InboxDecisionsStore::chooseDecisionOption(double messageId, const QString &key)
{
    if (!m_deps.conversation.openSlug())
        return;
    answerDecision(*m_deps.conversation.openSlug(), messageId, key, QDateTime::currentDateTimeUtc());
}

// Checks the card, claims it in the shared flights, posts the answer, then reads everything again.
// The time is a parameter and is compared with the deadline before the post.
QCoro::Task<> InboxDecisionsStore::answerDecision(QString slug, double messageId, QString key, QDateTime now)
{
    const InboxDecisionRef ref{slug, messageId};
    if (m_deps.marks.answering.contains(ref))
        co_return;
    // An expired card stays closed to answers. Other failures do not stop a new attempt, which
    // clears them below.
    const auto stored = m_deps.marks.failures.constFind(ref);
    if (stored != m_deps.marks.failures.constEnd() && *stored == DecisionAnswerFailure::Kind::Expired)
        co_return;
    const std::optional<InboxMessage> card = decisionMessage(ref);
    if (!card || !isOpenDecisionCard(*card))
        co_return;
    const InboxDecision &decision = *card->payload->decision;
    const bool offered = std::any_of(decision.options.cbegin(), decision.options.cend(),
                                     [&](const InboxDecision::Option &option) { return option.k == key; });
    if (!offered)
        co_return;

    QPointer<InboxDecisionsStore> self(this);
    // Never at or after the deadline by this computer's clock.
    const auto deadline = DecisionDeadline::parse(decision.deadline);
    // The deadline itself already counts as too late. A card whose deadline gives no time is
    // posted without this check.
    if (deadline && now >= *deadline) {
        m_deps.marks.failures.insert(ref, DecisionAnswerFailure::Kind::Expired);
        marksChanged();
        co_await refreshDecision(slug, messageId);
        co_return;
    }

    const RelayClient relay = m_deps.threads.client();
    // Built from the same client that posts, so the key carries the bearer the answer is sent
    // with. Stores using the same relay and bearer get the same key for a card.
    const QString flight = DecisionAnswerFlights::key(m_deps.threads.baseURL(), relay.bearer(), slug, messageId);
    // Shared with the app's other pages: ended also when this store is gone.
    DecisionAnswerFlights &flights = m_deps.flights;
    if (!flights.begin(flight))
        co_return;  // this or another store is posting it
    m_deps.marks.answering.insert(ref);
    m_deps.marks.failures.remove(ref);
    // Makes list and card reads that began before this answer drop their results.
    ++m_deps.marks.epoch;
    marksChanged();

    std::optional<InboxMessage> answered;
    // Kept for after the handler, because C++ allows no co_await inside a catch block and the
    // failure path has to wait for a reread.
    std::exception_ptr error;
    try {
        auto posting = relay.answerInboxDecision(slug, messageId, key);
        answered = co_await posting;
    } catch (...) {
        error = std::current_exception();
    }
    // m_deps went with the store, so only the local flights reference may be used here. Leaving
    // the flight open would block this card for the other stores.
    if (!self) {
        flights.end(flight);
        co_return;
    }
    // Moved again, as a read begun while the answer was being posted may still have seen the card
    // open. The refreshes below start after this and keep their results unless another answer
    // follows.
    ++m_deps.marks.epoch;

    if (answered) {
        replaceDecisionCard(*answered, slug);
        m_deps.marks.answering.remove(ref);
        marksChanged();
        co_await m_deps.threads.refreshThreads();
        if (self)
            co_await refreshOpenDecisions();
    } else {
        // Some failures say by themselves what went wrong and are recorded at once. For the others
        // there is no kind, and the card's state after a reread decides it.
        const std::optional<DecisionAnswerFailure::Kind> recorded =
            DecisionAnswerFailure::classify(RelayFailure::from(error));
        const bool fromReread = !recorded;
        m_deps.marks.answering.remove(ref);
        if (recorded)
            m_deps.marks.failures.insert(ref, *recorded);
        marksChanged();
        const std::optional<InboxDecision::State> state = co_await refreshDecision(slug, messageId);
        if (self && fromReread)
            m_deps.marks.failures.insert(ref, DecisionAnswerFailure::afterReread(state));
    }
    // Ended only after the rereads. The answering mark is already gone by then, so this flight is
    // what keeps a second tap from posting the card again in the meantime.
    flights.end(flight);
    if (!self)
        co_return;
    m_deps.marks.answering.remove(ref);
    // Also shows a failure recorded after the reread, which has not been announced until now.
    marksChanged();
}

