#include "PairCodeStore.h"

#include <RelayClientCore/RelayClient.h>
#include <RelayClientCore/RelayTransportError.h>
#include <RelayClientCore/RelayPairCode.h>

#include <QPointer>

PairCodeStore::PairCodeStore(const DeviceRelayAccess &relay, QObject *parent) : QObject(parent), m_relay(relay) {}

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
    } catch (const RelayError &error) {
        result = PairCodeState::failed(error.message());
    } catch (const std::exception &error) {
        result = PairCodeState::failed(DeviceRelayAccess::describe(error));
    }
    if (!self || generation != self->m_pairGeneration)
        co_return;  // a newer request, or Done, came meanwhile
    self->setPairCode(result);
}

void PairCodeStore::dismissPairCode()
{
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

void PairCodeStore::requestPairCode() { requestPairCodeAsync(); }

