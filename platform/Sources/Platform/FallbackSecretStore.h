#pragma once

#include "SecretStore.h"

#include <memory>

// The system store first; when there is none, a file store. Reads consult
// both, so an item kept in the file while no Secret Service ran is still found
// after one appears: one item, one value, for the life of the installation.
// A service that is there but answers late (or with an error) moves nothing
// to the file, and its items are never reported absent.
class FallbackSecretStore final : public SecretStore {
public:
    FallbackSecretStore(std::shared_ptr<SecretStore> primary, std::shared_ptr<SecretStore> fallback);

    Status read(const QString &service, const QString &account, QByteArray *data) override;
    Status write(const QString &service, const QString &account, const QByteArray &data) override;
    Status remove(const QString &service, const QString &account) override;

private:
    std::shared_ptr<SecretStore> m_primary;
    std::shared_ptr<SecretStore> m_fallback;
};
