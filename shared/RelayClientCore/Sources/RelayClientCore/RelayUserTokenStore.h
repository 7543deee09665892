#pragma once

#include <QString>

#include <optional>

// Where a relay client reads, saves and clears the account token.
class RelayUserTokenStore {
public:
    virtual ~RelayUserTokenStore() = default;
    virtual std::optional<QString> read() const = 0;
    virtual void save(const QString &token) = 0;
    virtual void clear() = 0;
};
