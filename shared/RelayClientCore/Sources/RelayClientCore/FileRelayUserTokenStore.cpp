/*
 * Forwards the token store interface to RelayAuthTokenStore and holds no state of its own.
 */
#include "FileRelayUserTokenStore.h"

#include "RelayAuthTokenStore.h"

std::optional<QString> FileRelayUserTokenStore::read() const { return RelayAuthTokenStore::read(); }
void FileRelayUserTokenStore::save(const QString &token) { RelayAuthTokenStore::save(token); }
void FileRelayUserTokenStore::clear() { RelayAuthTokenStore::clear(); }
