#pragma once

#include "SecretStore.h"

#include <atomic>
#include <chrono>

// The desktop's Secret Service through QtKeychain. Each call waits for its job
// in a local event loop, bounded by a time limit, so it can be used from any
// thread. Once no backend answers, later calls report Unavailable at once.
class QtKeychainSecretStore final : public SecretStore {
public:
    explicit QtKeychainSecretStore(std::chrono::milliseconds timeLimit = std::chrono::seconds(10));

    Status read(const QString &service, const QString &account, QByteArray *data) override;
    Status write(const QString &service, const QString &account, const QByteArray &data) override;
    Status remove(const QString &service, const QString &account) override;

private:
    std::chrono::milliseconds m_timeLimit;
    std::atomic<bool> m_unavailable{false};
};
