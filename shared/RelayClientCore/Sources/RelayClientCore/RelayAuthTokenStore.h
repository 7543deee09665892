#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The account token: the file "relay-jwt-macos" in $VORLIX_HOME (when set and
// not empty) or ~/.vorlix, 0600 in a 0700 folder, written atomically and read
// afresh on every call. An old keychain item (service "com.quindarvel.vorlix",
// account "relay-jwt-macos") is migrated once. Nothing here throws; failures
// read as absent or are ignored. In a test host, files outside the temporary
// folder are left alone.
namespace RelayAuthTokenStore {

inline constexpr char fileName[] = "relay-jwt-macos";
inline constexpr char legacyService[] = "com.quindarvel.vorlix";
inline constexpr char legacyAccount[] = "relay-jwt-macos";

QString folderPath();
QString filePath();

std::optional<QString> read();
// Stores the token only when an account id can be read from it.
void save(const QString &token);
void clear();
// "user_id" (integer), else "sub" (integer, or a decimal text) of the claims.
std::optional<int64_t> userID(const QString &token);

} // namespace RelayAuthTokenStore
