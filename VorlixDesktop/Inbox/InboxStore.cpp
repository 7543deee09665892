/*
 * Ties the page's three stores together and reduces their state to what the view switches on.
 * Session and open-thread signals are relayed as contentChanged, on which QML reads content() and
 * panel() again, and refused actions end in the one action outcome. The live updates get a client
 * and a reconcile step through callbacks, and that step runs the refreshes one after another.
 * Between its waits it checks that the store still exists, since the page can close meanwhile.
 */
#include "InboxStore.h"

#include <Foundation/LanguageManager.h>

#include <QPointer>

namespace {

// Refreshes the store once it is gone no more (the live updates' reconcile step).
QCoro::Task<> reconcileStore(QPointer<InboxStore> store)
{
    if (store)
        co_await store->reconcileLiveChange();
}

} // namespace

// Members are built in declaration order, so the marks and threads exist before the conversation
// and decisions take them. m_live is declared last and so destroyed first, before the stores its
// callbacks use.
InboxStore::InboxStore(Dependencies dependencies, QObject *parent)
    : QObject(parent),
      m_threads(std::move(dependencies.lists), this),
      m_conversation(m_threads, m_marks, this),
      m_decisions({m_threads, m_conversation, m_marks, dependencies.flights ? *dependencies.flights : m_ownFlights},
                  this)
{
    QPointer<InboxStore> self(this);
    m_live = std::make_unique<InboxLiveUpdates>(
        [self] { return self ? self->m_threads.client() : RelayClient(QUrl(), {}); },
        [self] { return reconcileStore(self); }, dependencies.live);
    for (auto changed : {&InboxThreadsStore::authenticationChanged, &InboxThreadsStore::deviceApprovalChanged,
                         &InboxThreadsStore::sessionExpiredChanged})
        connect(&m_threads, changed, this, &InboxStore::contentChanged);
    connect(&m_conversation, &InboxConversationStore::openSlugChanged, this, &InboxStore::contentChanged);
    const auto refused = [this](const RelayFailure &failure) { setActionOutcome(ActionOutcome::failed(failure)); };
    connect(&m_threads, &InboxThreadsStore::actionRefused, this, refused);
    connect(&m_conversation, &InboxConversationStore::actionRefused, this, refused);
    // A refusal already shown is worded again in the new language.
    LanguageManager::follow(this, [this] {
        if (!m_actionOutcome.isNone())
            Q_EMIT actionOutcomeChanged();
    });
}

InboxStore::~InboxStore() = default;

// The first match wins: signed in, awaiting approval and with a thread open still gives
// DeviceApproval.
InboxStore::Content InboxStore::contentFor(bool signedIn, bool awaitingApproval, bool threadOpen)
{
    if (!signedIn)
        return Content::SignedOut;
    if (awaitingApproval)
        return Content::DeviceApproval;
    return threadOpen ? Content::Thread : Content::Lists;
}

// Expiry outranks the token: (true, true) gives SessionExpired, (false, true) SignIn, (false,
// false) Pair.
InboxStore::Panel InboxStore::panelFor(bool sessionExpired, bool hasStoredToken)
{
    if (sessionExpired)
        return Panel::SessionExpired;
    return hasStoredToken ? Panel::SignIn : Panel::Pair;
}

InboxStore::Content InboxStore::content() const
{
    return contentFor(m_threads.isAuthenticated(), m_threads.hasDeviceApproval(), m_conversation.hasOpenThread());
}

InboxStore::Panel InboxStore::panel() const
{
    return panelFor(m_threads.sessionExpired(), m_threads.hasStoredToken());
}

void InboxStore::setSegment(Segment segment)
{
    if (segment == m_segment)
        return;
    m_segment = segment;
    Q_EMIT segmentChanged();
}

void InboxStore::setActionOutcome(const ActionOutcome &outcome)
{
    if (outcome == m_actionOutcome)
        return;
    m_actionOutcome = outcome;
    Q_EMIT actionOutcomeChanged();
}

void InboxStore::clearActionOutcome()
{
    setActionOutcome({});
}

void InboxStore::load()
{
    // The decisions are fetched if m_threads.load() returns true, and that task runs on without
    // being awaited.
    if (m_threads.load())
        m_decisions.refreshOpenDecisions();
}

void InboxStore::startLiveUpdates()
{
    m_live->start();
}

void InboxStore::stopLiveUpdates()
{
    m_live->stop();
}

void InboxStore::requestReconcile()
{
    m_live->requestReconcile();
}

QCoro::Task<> InboxStore::reconcileLiveChange()
{
    QPointer<InboxStore> self(this);
    co_await m_threads.refreshThreads();
    if (!self)
        co_return;
    co_await m_decisions.refreshOpenDecisions();
    if (!self)
        co_return;
    // Copied before the wait, as the open thread can change or close while its messages load.
    if (const std::optional<QString> slug = m_conversation.openSlug()) {
        co_await m_conversation.loadMessages(*slug, true);
        if (!self)
            co_return;
    }
    // Comes last because it depends on the open decisions refreshed above.
    co_await m_decisions.refreshPresentedDecision();
}

void InboxStore::accountChanged()
{
    // The threads store goes first because the live updates take their client from it, and that
    // client should belong to the new account.
    m_threads.accountChanged();
    m_live->accountChanged();
}
