/*
 * Adapts a SecretStore to the calls IsolatedKeychain makes. backendFor builds closures that share
 * ownership of the store, so it lives as long as the backend holding them, and each closure turns
 * the store's Status into a keychain code. install composes the store, QtKeychain first and files
 * as the fallback, and hands the finished backend to IsolatedKeychain.
 */
#include "SystemKeychain.h"

#include <Platform/FallbackSecretStore.h>
#include <Platform/FileSecretStore.h>
#include <Platform/QtKeychainSecretStore.h>
#include <Platform/XdgPaths.h>

namespace SystemKeychain {

QString fallbackFolder()
{
    return XdgPaths::applicationSupportFolder(QStringLiteral("VorlixDesktop")) + QStringLiteral("/keychain");
}

IsolatedKeychain::Backend backendFor(std::shared_ptr<SecretStore> store)
{
    using Status = SecretStore::Status;
    IsolatedKeychain::Backend backend;
    backend.copyMatching = [store](const IsolatedKeychain::Query &q, QByteArray *result) {
        QByteArray data;
        switch (store->read(q.service, q.account, &data)) {
        case Status::Ok:
            // A caller may pass a null result to learn only whether the item exists.
            if (result)
                *result = data;
            return IsolatedKeychain::Success;
        case Status::NotFound: return IsolatedKeychain::ItemNotFound;
        // A store that could not answer is kept apart from a missing item, so callers do not take
        // a failed read for an absent secret.
        default: return IsolatedKeychain::InteractionNotAllowed;
        }
    };
    backend.add = [store](const IsolatedKeychain::Query &q, const QByteArray &data) {
        // Adding never replaces: an existing item is the caller's to delete first.
        const Status existing = store->read(q.service, q.account, nullptr);
        if (existing == Status::Ok)
            return IsolatedKeychain::DuplicateItem;
        // After a failed read it is unknown whether the item exists, so nothing is written that
        // might replace it.
        if (existing == Status::Failed)
            return IsolatedKeychain::InteractionNotAllowed;
        return store->write(q.service, q.account, data) == Status::Ok ? IsolatedKeychain::Success
                                                                      : IsolatedKeychain::InteractionNotAllowed;
    };
    backend.remove = [store](const IsolatedKeychain::Query &q) {
        switch (store->remove(q.service, q.account)) {
        case Status::Ok: return IsolatedKeychain::Success;
        case Status::NotFound: return IsolatedKeychain::ItemNotFound;
        default: return IsolatedKeychain::InteractionNotAllowed;
        }
    };
    return backend;
}

void install()
{
    auto store = std::make_shared<FallbackSecretStore>(std::make_shared<QtKeychainSecretStore>(),
                                                       std::make_shared<FileSecretStore>(fallbackFolder()));
    IsolatedKeychain::setBackend(backendFor(std::move(store)));
}

} // namespace SystemKeychain
