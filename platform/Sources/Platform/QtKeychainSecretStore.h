#pragma once

#include "SecretStore.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

class QThread;
class QObject;

namespace QKeychain {
class Job;
}

// The desktop's Secret Service through QtKeychain. Jobs run on a thread of
// the store's own, started by the first call (so the store may be made
// before the application object), so a caller on any thread waits for at most the time
// limit, without an event loop of its own, even when the session bus itself
// does not answer. Every call asks again: a late answer (TimedOut) or a
// missing service (Unavailable) says nothing about the next call. A call given
// up on before its job started is dropped, so a late write is not made later.
class QtKeychainSecretStore final : public SecretStore {
public:
    explicit QtKeychainSecretStore(std::chrono::milliseconds timeLimit = std::chrono::seconds(10));
    ~QtKeychainSecretStore() override;
    QtKeychainSecretStore(const QtKeychainSecretStore &) = delete;
    QtKeychainSecretStore &operator=(const QtKeychainSecretStore &) = delete;

    Status read(const QString &service, const QString &account, QByteArray *data) override;
    Status write(const QString &service, const QString &account, const QByteArray &data) override;
    Status remove(const QString &service, const QString &account) override;

private:
    struct Outcome;
    Outcome run(std::function<QKeychain::Job *()> makeJob);

    std::chrono::milliseconds m_timeLimit;
    QThread *m_thread = nullptr;
    std::once_flag m_started;
    QObject *m_context = nullptr;  // lives on m_thread
};
