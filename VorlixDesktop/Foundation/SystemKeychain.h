#pragma once

#include <DesktopIsolationCore/IsolatedKeychain.h>

#include <Platform/SecretStore.h>

#include <memory>

// The keychain behind IsolatedKeychain in the running app: the Secret Service
// through QtKeychain and, when none answers, 0600 files in a private folder
// under the user's data folder.
namespace SystemKeychain {

// Where secrets are kept when no Secret Service answers.
QString fallbackFolder();
// Keychain calls over a secret store, with the keychain's status codes.
IsolatedKeychain::Backend backendFor(std::shared_ptr<SecretStore> store);
// Installs the system keychain as IsolatedKeychain's backend.
void install();

} // namespace SystemKeychain
