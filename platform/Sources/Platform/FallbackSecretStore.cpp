#include "FallbackSecretStore.h"

FallbackSecretStore::FallbackSecretStore(std::shared_ptr<SecretStore> primary, std::shared_ptr<SecretStore> fallback)
    : m_primary(std::move(primary))
    , m_fallback(std::move(fallback))
{
}

SecretStore::Status FallbackSecretStore::read(const QString &service, const QString &account, QByteArray *data)
{
    const Status primary = m_primary->read(service, account, data);
    if (primary == Status::Ok)
        return primary;
    const Status fallback = m_fallback->read(service, account, data);
    if (fallback == Status::Ok)
        return fallback;
    // A late or failing service may hold the item: never report it absent.
    if (primary == Status::TimedOut || primary == Status::Failed)
        return primary;
    if (fallback == Status::Failed)
        return Status::Failed;
    return Status::NotFound;
}

SecretStore::Status FallbackSecretStore::write(const QString &service, const QString &account, const QByteArray &data)
{
    // An item already kept in the file stays there, so readers see one value.
    QByteArray existing;
    if (m_fallback->read(service, account, &existing) == Status::Ok)
        return m_fallback->write(service, account, data);
    // Only a missing service sends the item to the file; a late one keeps it
    // where it belongs (the caller may try again).
    const Status primary = m_primary->write(service, account, data);
    if (primary != Status::Unavailable)
        return primary;
    return m_fallback->write(service, account, data);
}

SecretStore::Status FallbackSecretStore::remove(const QString &service, const QString &account)
{
    const Status primary = m_primary->remove(service, account);
    const Status fallback = m_fallback->remove(service, account);
    if (primary == Status::Ok || fallback == Status::Ok)
        return Status::Ok;
    if (primary == Status::TimedOut)
        return primary;
    if (primary == Status::Failed || fallback == Status::Failed)
        return Status::Failed;
    return Status::NotFound;
}
