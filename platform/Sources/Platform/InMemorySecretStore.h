#pragma once

#include "SecretStore.h"

#include <QHash>
#include <QMutex>

// Test double: items in memory; can play a store that does not answer.
class InMemorySecretStore final : public SecretStore {
public:
    Status read(const QString &service, const QString &account, QByteArray *data) override;
    Status write(const QString &service, const QString &account, const QByteArray &data) override;
    Status remove(const QString &service, const QString &account) override;

    void setAvailable(bool available);
    int itemCount() const;

private:
    static QString keyOf(const QString &service, const QString &account);
    mutable QMutex m_mutex;
    QHash<QString, QByteArray> m_items;
    bool m_available = true;
};
