// InboxStore: answering decision cards, at most once and before their deadline.
#include "InboxStore.h"

#include "DecisionAnswerFlights.h"
#include "DecisionDeadline.h"

#include <Account/RelayFailure.h>
#include <QPointer>

#include <algorithm>

namespace {

// Serves both as the limit asked for and as the test for a full page: 200 messages may have older
// ones behind them, 137 mean the end of the thread.
constexpr int kDecisionPageSize = 200;

// Tests the optional parts before reading them, so a card that passes has a payload and a decision
// that answerDecision can dereference.
bool isOpenDecisionCard(const InboxMessage &message)
{
    return message.payload && message.payload->card == InboxPayload::Card::Decision && message.payload->decision
           && message.payload->decision->state == InboxDecision::State::Open;
}

} // namespace

// Finds a card in the open thread only. The presented card is looked at first, so it is found even
// when its message isn't among those loaded.
std::optional<InboxMessage> InboxStore::decisionMessage(const InboxDecisionRef &ref) const
{
    if (m_openSlug != ref.slug)
        return std::nullopt;
    if (m_presentedDecision && m_presentedDecision->id == ref.messageID)
        return m_presentedDecision;
    for (const InboxMessage &message : m_messages) {
        if (message.id == ref.messageID)
            return message;
    }
    return std::nullopt;
}

// Puts the new card in the three places that can hold it: the shown messages, the cached run and
// the presented card. If another thread is open by now, nothing changes, the cache included.
void InboxStore::replaceDecisionCard(const InboxMessage &message, const QString &slug)
{
    if (m_openSlug != slug)
        return;
    QList<InboxMessage> messages = m_messages;
    for (InboxMessage &entry : messages) {
        if (entry.id == message.id) {
            entry = message;
            break;
        }
    }
    const auto cached = m_cachedRuns.find(slug);
    if (cached != m_cachedRuns.end()) {
        for (InboxMessage &entry : *cached) {
            if (entry.id == message.id) {
                entry = message;
                break;
            }
        }
    }
    if (m_presentedDecision && m_presentedDecision->id == message.id)
        setPresentedDecision(message);
    setMessages(std::move(messages));
}

// Pages back from the newest messages until it meets the card, then updates it and the lists that
// depend on it. Returns the card's state, or nothing when the card wasn't found, a fetch failed,
// the store went away or an answer intervened.
QCoro::Task<std::optional<InboxDecision::State>> InboxStore::refreshDecision(QString slug, double messageId)
{
    QPointer<InboxStore> self(this);
    const quint64 epoch = m_answerEpoch;
    std::optional<double> before;
    while (true) {
        std::optional<QList<InboxMessage>> page;
        try {
            const RelayClient relay = client();
            auto fetching = relay.fetchInboxMessages(slug, before, kDecisionPageSize);
            page = co_await fetching;
        } catch (...) {
        }
        // answerDecision raises the epoch before posting and again when the post ends. A page
        // requested before either moment may show the card as it was, and must not overwrite the
        // newer state.
        if (!self || !page || m_answerEpoch != epoch)
            co_return std::nullopt;
        const auto found = std::find_if(page->cbegin(), page->cend(),
                                        [messageId](const InboxMessage &m) { return m.id == messageId; });
        if (found != page->cend()) {
            const InboxMessage card = *found;
            replaceDecisionCard(card, slug);
            co_await refreshThreads();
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
        // Looking for 350 in a page of 401 to 600 gives smallest 401, so the next page is asked
        // for before 401. An id of at least the smallest would have been in this page, and a
        // smallest equal to the last `before` means no progress; both end the search instead of
        // looping.
        if (messageId < smallest && (!before || smallest != *before)) {
            before = smallest;
            continue;
        }
        co_return std::nullopt;
    }
}

void InboxStore::chooseDecisionOption(double messageId, const QString &key)
{
    if (!m_openSlug)
        return;
    answerDecision(*m_openSlug, messageId, key, QDateTime::currentDateTimeUtc());
}

// Checks the card, posts the answer and records the outcome. m_answering marks the card within
// this store, while the flight keeps other stores that share m_flights from posting the same
// answer. Arguments are by value because they are used after the waits.
QCoro::Task<> InboxStore::answerDecision(QString slug, double messageId, QString key, QDateTime now)
{
    const InboxDecisionRef ref{slug, messageId};
    if (m_answering.contains(ref))
        co_return;
    // An expired card stays closed to further tries; other recorded failures allow a retry, which
    // clears them below.
    const auto stored = m_failures.constFind(ref);
    if (stored != m_failures.constEnd() && *stored == DecisionAnswerFailure::Kind::Expired)
        co_return;
    const std::optional<InboxMessage> card = decisionMessage(ref);
    if (!card || !isOpenDecisionCard(*card))
        co_return;
    const InboxDecision &decision = *card->payload->decision;
    const bool offered = std::any_of(decision.options.cbegin(), decision.options.cend(),
                                     [&](const InboxDecision::Option &option) { return option.k == key; });
    if (!offered)
        co_return;

    QPointer<InboxStore> self(this);
    // Never at or after the deadline by this computer's clock.
    const auto deadline = DecisionDeadline::parse(decision.deadline);
    // A time equal to the deadline already counts as expired. When the text yields no deadline,
    // this check is skipped and the relay decides.
    if (deadline && now >= *deadline) {
        m_failures.insert(ref, DecisionAnswerFailure::Kind::Expired);
        publishMessages();
        Q_EMIT decisionStateChanged();
        co_await refreshDecision(slug, messageId);
        co_return;
    }

    const RelayClient relay = client();
    // The key includes the relay address and the bearer, so equal slugs and ids under another
    // account or relay don't block each other.
    const QString flight = DecisionAnswerFlights::key(m_deps.baseURL, relay.bearer(), slug, messageId);
    if (!m_flights->begin(flight))
        co_return;  // this or another store is posting it
    m_answering.insert(ref);
    m_failures.remove(ref);
    ++m_answerEpoch;
    publishMessages();
    Q_EMIT decisionStateChanged();

    std::optional<InboxMessage> answered;
    std::exception_ptr error;
    try {
        auto posting = relay.answerInboxDecision(slug, messageId, key);
        answered = co_await posting;
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) {
        m_flights->end(flight);
        co_return;
    }
    // Raised before the rereads below, so that they start from the new epoch and their own pages
    // aren't dropped.
    ++m_answerEpoch;

    if (answered) {
        replaceDecisionCard(*answered, slug);
        m_answering.remove(ref);
        publishMessages();
        Q_EMIT decisionStateChanged();
        co_await refreshThreads();
        if (self)
            co_await refreshOpenDecisions();
    } else {
        const std::optional<DecisionAnswerFailure::Kind> recorded =
            DecisionAnswerFailure::classify(RelayFailure::from(error));
        // When classify can't tell the outcome from the failure, the card's state after the reread
        // decides what is recorded.
        const bool fromReread = !recorded;
        m_answering.remove(ref);
        if (recorded)
            m_failures.insert(ref, *recorded);
        publishMessages();
        Q_EMIT decisionStateChanged();
        // The card has left m_answering by now, but its flight is still open, so another try under
        // the same key stops at begin() during this reread.
        const std::optional<InboxDecision::State> state = co_await refreshDecision(slug, messageId);
        if (self && fromReread)
            m_failures.insert(ref, DecisionAnswerFailure::afterReread(state));
    }
    m_flights->end(flight);
    if (!self)
        co_return;
    m_answering.remove(ref);
    publishMessages();
    Q_EMIT decisionStateChanged();
}
