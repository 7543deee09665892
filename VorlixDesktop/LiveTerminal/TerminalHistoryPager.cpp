#include "TerminalHistoryPager.h"

#include <DesktopIsolationCore/UserDefaults.h>
#include <LiveTerminalCore/HistoryHardWrapJoiner.h>
#include <LiveTerminalCore/TerminalHistoryWrapper.h>
#include <LiveTerminalCore/TerminalTransportClient.h>
#include <RelayClientCore/RelayClient.h>
#include <WireCore/StrictUtf8.h>

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

TerminalHistoryPager::TerminalHistoryPager(const TerminalAttachEnvironment &environment, QObject *parent)
    : QObject(parent), m_env(environment)
{
}

bool TerminalHistoryPager::flag(const char *key) const
{
    return m_env.defaults && m_env.defaults->value(QString::fromLatin1(key), false).toBool();
}

void TerminalHistoryPager::startGeneration(int64_t generation)
{
    m_generation = generation;
    m_servedFromConversation = false;
    m_seedBuffer.reset();
    m_olderBuffer.reset();
    m_conversationFetchGeneration.reset();
    // A join still running finds a newer generation and delivers nothing; the
    // frames waiting for it belong to the attach that just ended.
    m_joinRunning = false;
    m_heldFrames.clear();
}

void TerminalHistoryPager::deliverInOrder(std::function<void()> frame)
{
    if (m_joinRunning || !m_heldFrames.empty()) {
        m_heldFrames.push_back(std::move(frame));
        return;
    }
    frame();
}

void TerminalHistoryPager::releaseHeldFrames()
{
    QPointer<TerminalHistoryPager> self(this);
    // A frame may start another join (the rest wait again) or a new attach (the rest are dropped).
    while (self && !m_joinRunning && !m_heldFrames.empty()) {
        std::function<void()> frame = std::move(m_heldFrames.front());
        m_heldFrames.pop_front();
        frame();
    }
}

QByteArray TerminalHistoryPager::joinedHistory(const QByteArray &bytes)
{
    const std::optional<QString> text = strictUtf8(bytes);
    if (!text)
        return bytes;  // not UTF-8: passed on unjoined
    return HistoryHardWrapJoiner::joinText(*text).toUtf8();
}

QCoro::Task<> TerminalHistoryPager::joinThenDeliver(QByteArray collected, bool older, bool atTop, int64_t lines)
{
    QPointer<TerminalHistoryPager> self(this);
    const int64_t generation = m_generation;
    m_joinRunning = true;
    const QByteArray joined = co_await QtConcurrent::run(&TerminalHistoryPager::joinedHistory, std::move(collected));
    // A new attach, a pause or teardown since: the joined stream is not this view's any more.
    if (!self || generation != self->m_generation)
        co_return;
    self->m_joinRunning = false;
    if (older) {
        Q_EMIT self->olderHistoryChunk(joined);
        Q_EMIT self->olderHistoryEnded(atTop, lines);
    } else {
        Q_EMIT self->historyChunk(joined, generation);
        Q_EMIT self->historyEnded(generation);
    }
    self->releaseHeldFrames();
}

void TerminalHistoryPager::addHistory(const QByteArray &bytes)
{
    if (!m_seedBuffer.isOpen() && flag(deHardWrapKey))
        m_seedBuffer.collect();
    if (const std::optional<QByteArray> now = m_seedBuffer.add(bytes))
        Q_EMIT historyChunk(*now, m_generation);
}

void TerminalHistoryPager::endHistory()
{
    const std::optional<QByteArray> collected = m_seedBuffer.finish();
    if (collected && !collected->isEmpty()) {
        joinThenDeliver(*collected, false, false, 0);
        return;
    }
    Q_EMIT historyEnded(m_generation);
}

void TerminalHistoryPager::addOlderHistory(const QByteArray &bytes)
{
    if (!m_olderBuffer.isOpen() && flag(deHardWrapKey))
        m_olderBuffer.collect();
    if (const std::optional<QByteArray> now = m_olderBuffer.add(bytes))
        Q_EMIT olderHistoryChunk(*now);
}

void TerminalHistoryPager::endOlderHistory(bool atTop, int64_t lines)
{
    const std::optional<QByteArray> collected = m_olderBuffer.finish();
    if (collected && !collected->isEmpty()) {
        joinThenDeliver(*collected, true, atTop, lines);
        return;
    }
    Q_EMIT olderHistoryEnded(atTop, lines);
}

void TerminalHistoryPager::requestTransportOlderPage()
{
    if (m_transport) {
        m_transport->sendHistoryMore();
        return;
    }
    // Nothing can serve an older page: the page still gets its answer, after any older page on its way.
    deliverInOrder([this] { endOlderHistory(true, 0); });
}

QCoro::Task<> TerminalHistoryPager::requestOlder(Pane pane)
{
    if (!flag(rewrapKey)) {
        requestTransportOlderPage();
        co_return;
    }
    if (m_servedFromConversation) {
        deliverInOrder([this] { endOlderHistory(true, 0); });
        co_return;
    }
    // Requests made while the relay is being asked get that one page.
    if (m_conversationFetchGeneration == m_generation)
        co_return;
    const int64_t generation = m_generation;
    m_conversationFetchGeneration = generation;

    QPointer<TerminalHistoryPager> self(this);
    QList<ConversationTurn> turns;
    if (pane.relayBase) {
        const RelayClient relay(*pane.relayBase, RelayClient::Credential::keychain(), nullptr, m_env.tokenStore,
                                m_env.deviceIDStore);
        try {
            auto fetching = relay.fetchConversationHistoryTurnsSnapshot(pane.paneId, syntheticTurnLimit, pane.daemonId);
            turns = co_await fetching;
        } catch (...) {
            turns.clear();
        }
    }
    if (!self || generation != self->m_generation)
        co_return;
    self->m_conversationFetchGeneration.reset();
    if (turns.isEmpty()) {
        self->requestTransportOlderPage();
        co_return;
    }
    const int width = int(self->m_columns);
    const QString rendered = TerminalHistoryWrapper::render(
        TerminalHistoryWrapper::turnsExcludingTrailingBudget(turns, width, syntheticLineBudget), width);
    if (rendered.isEmpty()) {
        // Too little conversation for a page: the transport's own older
        // history stays reachable rather than the page being told it is at the top.
        self->requestTransportOlderPage();
        co_return;
    }
    self->m_servedFromConversation = true;
    TerminalHistoryPager *pager = self.data();
    const int64_t lines = TerminalHistoryWrapper::lineCount(rendered);
    pager->deliverInOrder([pager, page = rendered.toUtf8(), lines] {
        pager->addOlderHistory(page);
        pager->endOlderHistory(true, lines);
    });
}
