#include "InboxStore.h"


#include <Account/AccountSession.h>
#include <Account/RelayFailure.h>
#include <Foundation/LanguageManager.h>
#include <RelayClientCore/RelayAuthTokenStore.h>

#include <QPointer>

#include <algorithm>

namespace {

RelayFailure notSignedIn()
{
    return RelayFailure::notice(QStringLiteral("inbox.store.not_signed_in"));
}

// Refreshes the store once it is gone no more (the live updates' reconcile step).
QCoro::Task<> reconcileStore(QPointer<InboxStore> store)
{
    if (store)
        co_await store->reconcileLiveChange();
}

} // namespace

InboxStore::InboxStore(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
    QPointer<InboxStore> self(this);
    m_live = std::make_unique<InboxLiveUpdates>([self] { return self ? self->client() : RelayClient(QUrl(), {}); },
                                                [self] { return reconcileStore(self); }, m_deps.live);
    // A failure already shown is worded again in the new language.
    connect(&LanguageManager::shared(), &LanguageManager::languageChanged, this, [this] {
        Q_EMIT threadsStateChanged();
        Q_EMIT notificationsStateChanged();
        Q_EMIT messagesStateChanged();
    });
}

InboxStore::~InboxStore() = default;

// ---- segments and ordering ---------------------------------------------------

QString InboxStore::segmentRawValue(Segment segment)
{
    switch (segment) {
    case Segment::Messages:
        return QStringLiteral("Messages");
    case Segment::Files:
        return QStringLiteral("Files");
    case Segment::Notifications:
        return QStringLiteral("Notifications");
    }
    return {};
}

std::optional<InboxStore::Segment> InboxStore::segmentFromRawValue(const QString &rawValue)
{
    for (Segment segment : {Segment::Messages, Segment::Files, Segment::Notifications}) {
        if (segmentRawValue(segment) == rawValue)
            return segment;
    }
    return std::nullopt;
}

QList<InboxThread> InboxStore::sortThreadsForDisplay(QList<InboxThread> threads)
{
    std::stable_sort(threads.begin(), threads.end(), [](const InboxThread &a, const InboxThread &b) {
        if (a.isEnded() != b.isEnded())
            return !a.isEnded();
        return a.lastAtMs > b.lastAtMs;
    });
    return threads;
}

QList<PlatformNotification> InboxStore::sortNotifications(QList<PlatformNotification> notifications)
{
    std::stable_sort(notifications.begin(), notifications.end(),
                     [](const PlatformNotification &a, const PlatformNotification &b) {
                         return a.createdAtMs > b.createdAtMs;
                     });
    return notifications;
}

// ---- the relay and the session -----------------------------------------------

RelayClient InboxStore::client() const
{
    return RelayClient(m_deps.baseURL, m_deps.credential, m_deps.session, m_deps.tokenStore, m_deps.deviceIDStore);
}

std::optional<QString> InboxStore::storedToken() const
{
    return m_deps.tokenStore ? m_deps.tokenStore->read() : RelayAuthTokenStore::read();
}

bool InboxStore::isAuthenticated() const
{
    return client().isAuthenticated();
}

bool InboxStore::hasStoredToken() const
{
    return storedToken().has_value();
}

void InboxStore::handleAuthExpiry(const std::optional<QString> &requestToken)
{
    if (!requestToken)
        return;
    const std::optional<QString> stored = storedToken();
    if (!stored || *stored != *requestToken)
        return;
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

void InboxStore::accountChanged()
{
    Q_EMIT authenticationChanged();
    m_live->accountChanged();
}

// ---- setters -----------------------------------------------------------------

void InboxStore::setSegment(Segment segment)
{
    if (segment == m_segment)
        return;
    m_segment = segment;
    Q_EMIT segmentChanged();
}

void InboxStore::setThreads(QList<InboxThread> threads)
{
    if (threads == m_threads)
        return;
    m_threads = std::move(threads);
    m_threadList.setRows(m_threads);
    Q_EMIT threadsChanged();
    Q_EMIT countsChanged();
    Q_EMIT openThreadChanged();
    publishMessages();
}

void InboxStore::setThreadsState(const InboxLoadState &state)
{
    if (state == m_threadsState)
        return;
    m_threadsState = state;
    Q_EMIT threadsStateChanged();
}

void InboxStore::setNotifications(QList<PlatformNotification> notifications)
{
    if (notifications == m_notifications)
        return;
    m_notifications = std::move(notifications);
    m_fileList.setRows(fileNotifications());
    m_notificationList.setRows(nonFileNotifications());
    Q_EMIT notificationsChanged();
    Q_EMIT countsChanged();
}

void InboxStore::setNotificationsState(const InboxLoadState &state)
{
    if (state == m_notificationsState)
        return;
    m_notificationsState = state;
    Q_EMIT notificationsStateChanged();
}

void InboxStore::setDeviceApproval(std::optional<RelayDeviceApproval> approval)
{
    m_deviceApproval = std::move(approval);
    Q_EMIT deviceApprovalChanged();
}

bool InboxStore::deviceApprovalDenied() const
{
    return m_deviceApproval && m_deviceApproval->status == QLatin1String("denied");
}

void InboxStore::setActionError(const QString &text)
{
    if (text == m_actionError)
        return;
    m_actionError = text;
    Q_EMIT actionErrorChanged();
}

void InboxStore::dismissActionError()
{
    setActionError({});
}

// ---- derived -------------------------------------------------------------------

qint64 InboxStore::openDecisionCount() const
{
    const QList<InboxThread> &source = m_decisionThreads.isEmpty() ? m_threads : m_decisionThreads;
    qint64 total = 0;
    for (const InboxThread &thread : source)
        total += std::max<qint64>(0, thread.decisionCount.value_or(0));
    return total;
}

qint64 InboxStore::unreadThreadCount() const
{
    qint64 total = 0;
    for (const InboxThread &thread : m_threads)
        total += std::max<qint64>(0, thread.unreadCount);
    return total;
}

QList<PlatformNotification> InboxStore::fileNotifications() const
{
    QList<PlatformNotification> files;
    for (const PlatformNotification &notification : m_notifications) {
        if (notification.isFile())
            files.append(notification);
    }
    return files;
}

QList<PlatformNotification> InboxStore::nonFileNotifications() const
{
    QList<PlatformNotification> others;
    for (const PlatformNotification &notification : m_notifications) {
        if (!notification.isFile())
            others.append(notification);
    }
    return others;
}

qint64 InboxStore::unreadNotifCount() const
{
    qint64 count = 0;
    for (const PlatformNotification &notification : m_notifications)
        count += !notification.isFile() && !notification.read;
    return count;
}

qint64 InboxStore::unreadFileCount() const
{
    qint64 count = 0;
    for (const PlatformNotification &notification : m_notifications)
        count += notification.isFile() && !notification.read;
    return count;
}

// ---- loading -------------------------------------------------------------------

void InboxStore::load()
{
    if (!isAuthenticated()) {
        setThreadsState(InboxLoadState::failed(notSignedIn()));
        setNotificationsState(InboxLoadState::failed(notSignedIn()));
        return;
    }
    refreshThreads();
    refreshNotifications();
    refreshOpenDecisions();
}

QCoro::Task<> InboxStore::refreshThreads()
{
    QPointer<InboxStore> self(this);
    const std::optional<QString> requestToken = storedToken();
    setThreadsState(InboxLoadState::loading());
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
        if (storedToken() != requestToken) {
            listReplyDropped(true);
            co_return;
        }
        const qsizetype count = list->size();
        setThreads(sortThreadsForDisplay(std::move(*list)));
        setThreadsState(InboxLoadState::forCount(count));
        co_return;
    }
    co_await applyListFailure(RelayFailure::from(error), requestToken, true);
}

QCoro::Task<> InboxStore::refreshNotifications()
{
    QPointer<InboxStore> self(this);
    const std::optional<QString> requestToken = storedToken();
    setNotificationsState(InboxLoadState::loading());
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
        setNotificationsState(InboxLoadState::forCount(count));
        co_return;
    }
    co_await applyListFailure(RelayFailure::from(error), requestToken, false);
}

QCoro::Task<> InboxStore::applyListFailure(RelayFailure failure, std::optional<QString> requestToken, bool threadsList)
{
    QPointer<InboxStore> self(this);
    const auto setState = [this, threadsList](const InboxLoadState &state) {
        if (threadsList)
            setThreadsState(state);
        else
            setNotificationsState(state);
    };
    if (!failure.isRefused()) {
        setState(InboxLoadState::failed(failure));
        co_return;
    }
    if (storedToken() != requestToken) {
        listReplyDropped(threadsList);
        co_return;
    }
    if (failure.isStatus(401)) {
        handleAuthExpiry(requestToken);
        setState(InboxLoadState::failed(failure));
        co_return;
    }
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
    setState(InboxLoadState::failed(failure));
}

void InboxStore::listReplyDropped(bool threadsList)
{
    // A newer refresh of the list is under way: it sets the state.
    if ((threadsList ? m_threadRefreshes : m_notificationRefreshes) > 0)
        return;
    if (!isAuthenticated()) {
        if (threadsList)
            setThreadsState(InboxLoadState::failed(notSignedIn()));
        else
            setNotificationsState(InboxLoadState::failed(notSignedIn()));
        return;
    }
    // The reply was the previous account's: read the list for this one.
    if (threadsList)
        refreshThreads();
    else
        refreshNotifications();
}

QCoro::Task<> InboxStore::refreshOpenDecisions()
{
    QPointer<InboxStore> self(this);
    const quint64 epoch = m_answerEpoch;
    std::optional<QList<InboxThread>> all;
    try {
        const RelayClient relay = client();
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
        decisionThreads = m_threads;
        for (const InboxThread &previous : m_decisionThreads) {
            const bool listed = std::any_of(m_threads.cbegin(), m_threads.cend(), [&](const InboxThread &thread) {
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
        qint64 remaining = *thread.decisionCount;
        std::optional<double> before;
        while (true) {
            std::optional<QList<InboxMessage>> page;
            try {
                const RelayClient relay = client();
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
    std::stable_sort(unique.begin(), unique.end(), [](const OpenInboxDecision &a, const OpenInboxDecision &b) {
        return a.message.createdAtMs > b.message.createdAtMs;
    });
    // Read across an answer, the list may hold the answered card: the
    // answer's own refresh, begun after it, decides.
    if (m_answerEpoch != epoch)
        co_return;
    setOpenDecisions(std::move(decisionThreads), std::move(unique));
}

void InboxStore::setOpenDecisions(QList<InboxThread> decisionThreads, QList<OpenInboxDecision> decisions)
{
    m_decisionThreads = std::move(decisionThreads);
    if (decisions != m_openDecisions) {
        m_openDecisions = std::move(decisions);
        m_openDecisionList.setRows(m_openDecisions);
        Q_EMIT openDecisionsChanged();
    }
    Q_EMIT countsChanged();
}

// ---- live changes -------------------------------------------------------------------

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
    co_await refreshThreads();
    if (!self)
        co_return;
    co_await refreshOpenDecisions();
    if (!self)
        co_return;
    if (m_openSlug) {
        co_await loadMessages(*m_openSlug, true);
        if (!self)
            co_return;
    }
    if (!m_openSlug || !m_presentedDecision || !m_presentedDecision->payload || !m_presentedDecision->payload->decision
        || m_presentedDecision->payload->decision->state != InboxDecision::State::Open)
        co_return;
    const QString slug = *m_openSlug;
    const double id = m_presentedDecision->id;
    const bool stillListed = std::any_of(m_openDecisions.cbegin(), m_openDecisions.cend(),
                                         [&](const OpenInboxDecision &d) { return d.slug == slug && d.message.id == id; });
    if (!stillListed)
        co_await refreshDecision(slug, id);
}
