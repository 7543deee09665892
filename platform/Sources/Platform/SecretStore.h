#pragma once

#include <QByteArray>
#include <QString>

// A store of small secrets addressed by service and account.
class SecretStore {
public:
    enum class Status {
        Ok,
        NotFound,
        Unavailable,  // there is no store to ask (no Secret Service on the session bus)
        TimedOut,     // the store is there but gave no answer within the time limit
        Failed,       // the store answered with an error (access denied, write failed)
    };

    virtual ~SecretStore() = default;
    virtual Status read(const QString &service, const QString &account, QByteArray *data) = 0;
    // Creates or replaces the item.
    virtual Status write(const QString &service, const QString &account, const QByteArray &data) = 0;
    virtual Status remove(const QString &service, const QString &account) = 0;
};
