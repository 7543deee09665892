/*
 * Keeps secrets in a hash behind one mutex. Reading, writing and removing each take the lock, then
 * let outage() end the call before the items are touched, so a simulated outage leaves stored data
 * as it was.
 */
#include "InMemorySecretStore.h"

QString InMemorySecretStore::keyOf(const QString &service, const QString &account)
{
    // The NUL keeps pairs apart: "ab" with "c" and "a" with "bc" would otherwise both become
    // "abc".
    return service + QChar(u'\0') + account;
}

SecretStore::Status InMemorySecretStore::read(const QString &service, const QString &account, QByteArray *data)
{
    QMutexLocker lock(&m_mutex);
    if (const auto status = outage())
        return *status;
    const auto it = m_items.constFind(keyOf(service, account));
    if (it == m_items.cend())
        return Status::NotFound;
    // With a null data the call only tells whether the item exists.
    if (data)
        *data = it.value();
    return Status::Ok;
}

SecretStore::Status InMemorySecretStore::write(const QString &service, const QString &account, const QByteArray &data)
{
    QMutexLocker lock(&m_mutex);
    if (const auto status = outage())
        return *status;
    m_items.insert(keyOf(service, account), data);
    return Status::Ok;
}

SecretStore::Status InMemorySecretStore::remove(const QString &service, const QString &account)
{
    QMutexLocker lock(&m_mutex);
    if (const auto status = outage())
        return *status;
    return m_items.remove(keyOf(service, account)) ? Status::Ok : Status::NotFound;
}

// Takes no lock itself: callers already hold m_mutex, which is not recursive. Unavailable wins
// when both switches are set.
std::optional<SecretStore::Status> InMemorySecretStore::outage() const
{
    if (!m_available)
        return Status::Unavailable;
    if (m_late)
        return Status::TimedOut;
    return std::nullopt;
}

void InMemorySecretStore::setLate(bool late)
{
    QMutexLocker lock(&m_mutex);
    m_late = late;
}

void InMemorySecretStore::setAvailable(bool available)
{
    QMutexLocker lock(&m_mutex);
    m_available = available;
}

int InMemorySecretStore::itemCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_items.size());
}
