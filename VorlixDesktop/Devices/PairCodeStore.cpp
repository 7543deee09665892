/*
 * Asks the relay for a pairing code and keeps the latest state of that request for the page. Each
 * request and each dismissal raises m_pairGeneration, and a reply is stored only if its number is
 * still the current one. State changes pass through setPairCode, which signals only real changes.
 */
#include "PairCodeStore.h"

#include <Foundation/LanguageManager.h>
#include <RelayClientCore/RelayClient.h>
#include <RelayClientCore/RelayPairCode.h>

#include <QPointer>

PairCodeStore::PairCodeStore(const DeviceRelayAccess &relay, QObject *parent) : QObject(parent), m_relay(relay)
{
    // A failure already shown is worded again.
    LanguageManager::follow(this, [this] {
        if (m_pairCode.kind == DeviceLoad::PairCodeKind::Failed)
            Q_EMIT pairCodeStateChanged();
    });
}

QCoro::Task<> PairCodeStore::requestPairCodeAsync()
{
    QPointer<PairCodeStore> self(this);
    const quint64 generation = ++m_pairGeneration;
    setPairCode(PairCodeState::of(DeviceLoad::PairCodeKind::Loading));
    // The signed-in account's stored token, on the shared network.
    const RelayClient client(m_relay.relayBase(), RelayClient::Credential::keychain());
    PairCodeState result;
    try {
        auto asking = client.pairCodeInit();
        const RelayPairCode code = co_await std::move(asking);
        result = PairCodeState::ready(code.displayCode(), code.expiresAt);
    } catch (...) {
        result = PairCodeState::failed(RelayFailure::from(std::current_exception()));
    }
    // The store may have been destroyed during the wait, so self is tested before its generation
    // is read.
    if (!self || generation != self->m_pairGeneration)
        co_return;  // a newer request, or Done, came meanwhile
    self->setPairCode(result);
}

void PairCodeStore::dismissPairCode()
{
    // A request still running now fails its generation check, so its late reply cannot replace the
    // idle state.
    ++m_pairGeneration;
    setPairCode(PairCodeState::of(DeviceLoad::PairCodeKind::Idle));
}

void PairCodeStore::setPairCode(const PairCodeState &state)
{
    if (m_pairCode == state)
        return;
    m_pairCode = state;
    Q_EMIT pairCodeStateChanged();
}

// Dropping the returned task does not cancel it: the coroutine runs on and reports through the
// state.
void PairCodeStore::requestPairCode() { requestPairCodeAsync(); }


LoadState PairCodeStore::pairCodeLoad() const
{
    switch (m_pairCode.kind) {
    case DeviceLoad::PairCodeKind::Loading: return LoadState::loading();
    case DeviceLoad::PairCodeKind::Failed: return LoadState::failed(m_pairCode.failure);
    // Idle and Ready both count as loaded.
    case DeviceLoad::PairCodeKind::Idle:
    case DeviceLoad::PairCodeKind::Ready: break;
    }
    return LoadState::loaded();
}
