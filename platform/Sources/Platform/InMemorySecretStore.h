#pragma once

#include "SecretStore.h"

#include <QHash>
#include <QMutex>

#include <optional>

// Test double: items in memory; can play a store that is missing or late.
class InMemorySecretStore final : public SecretStore {
public:
    Status read(const QString &service, const QString &account, QByteArray *data) override;
    Status write(const QString &service, const QString &account, const QByteArray &data) override;
    Status remove(const QString &service, const QString &account) override;

    void setAvailable(bool available);  // false: every call is Unavailable
    void setLate(bool late);            // true: every call is TimedOut
    int itemCount() const;

private:
    static QString keyOf(const QString &service, const QString &account);
    std::optional<Status> outage() const;
    mutable QMutex m_mutex;
    QHash<QString, QByteArray> m_items;
    bool m_available = true;
    bool m_late = false;
};
