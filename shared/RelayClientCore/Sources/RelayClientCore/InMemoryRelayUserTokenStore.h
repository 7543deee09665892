/*
 * Holds an optional token behind a mutex, so that reads, saves and clears from several threads do
 * not overlap.
 */
#pragma once

#include "RelayUserTokenStore.h"

#include <QMutex>

// An account token kept in memory, for tests and previews.
class InMemoryRelayUserTokenStore final : public RelayUserTokenStore {
public:
    explicit InMemoryRelayUserTokenStore(std::optional<QString> token = std::nullopt) : m_token(std::move(token)) {}

    std::optional<QString> read() const override
    {
        QMutexLocker lock(&m_mutex);
        // The returned copy is made before the lock is released.
        return m_token;
    }
    void save(const QString &token) override
    {
        QMutexLocker lock(&m_mutex);
        m_token = token;
    }
    void clear() override
    {
        QMutexLocker lock(&m_mutex);
        m_token.reset();
    }

private:
    // Mutable because read() is const and still has to lock.
    mutable QMutex m_mutex;
    std::optional<QString> m_token;
};
