#pragma once

#include <QString>

// Keeps an automated test run away from real credentials: in a test host,
// credential files outside the temporary folder are neither read nor written.
namespace CredentialAccessGuard {

// True in a test host (the VORLIX_TEST_HOST marker).
bool isTestProcess();
// Whether the path lies inside the system's temporary folder (symbolic links
// resolved on both sides).
bool isTemporaryURL(const QString &path);
// Whether a credential operation on this file may go ahead.
bool permits(const QString &path);

} // namespace CredentialAccessGuard
