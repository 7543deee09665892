#pragma once

#include <DesktopIsolationCore/DesktopIsolation.h>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

// Keychain access that never reaches the keychain from an isolated instance.
// Statuses follow the platform keychain's codes.
namespace IsolatedKeychain {

constexpr int32_t Success = 0;
constexpr int32_t ItemNotFound = -25300;
constexpr int32_t InteractionNotAllowed = -25308;
constexpr int32_t DuplicateItem = -25299;

struct Query {
    QString service;
    QString account;
};

// The secret store behind the guards. The app installs the real one at start;
// until then every call answers "not found" / "not allowed".
struct Backend {
    std::function<int32_t(const Query &, QByteArray *result)> copyMatching;
    std::function<int32_t(const Query &, const QByteArray &data)> add;
    std::function<int32_t(const Query &)> remove;
};

int32_t copyMatching(const Query &query, QByteArray *result);
int32_t add(const Query &query, const QByteArray &data);
int32_t remove(const Query &query);
void setBackend(Backend backend);

// The device id of an isolated instance, kept in its state folder ("device-id",
// 0600). The same id is returned for the rest of the run even when it could
// not be stored.
QString isolatedDeviceID(const DesktopIsolation::Context &context);

} // namespace IsolatedKeychain
