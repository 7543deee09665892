#pragma once

#include <QString>
#include <QUrl>

// The addresses and pins the setup flows are built with. Each is a build
// setting (CMake cache variable of the same name); on a test host (and only
// there) an environment variable of that name replaces it, so tests point the
// flows at their loopback peers and local repositories.
namespace SetupBuildSettings {

// VORLIX_KESTRINE_COMMIT: the 40-hex commit the installer script is pinned at.
QString kestrineCommit();
// VORLIX_KESTRINE_INSTALLER_URL: the commit-pinned address of the script.
QUrl kestrineInstallerUrl();
// The installer script shipped inside the app, or empty when this build
// downloads it from kestrineInstallerUrl (VORLIX_KESTRINE_DOWNLOAD).
QString kestrineBundledInstaller();
// VORLIX_KESTRINE_INSTALLER_SHA256: the script's SHA-256 at that commit.
QString kestrineInstallerSha256();
// VORLIX_KESTRINE_REPOSITORY: the toolchain's public source repository.
QString kestrineRepository();
// VORLIX_KESTRINE_VERSION: the toolchain version shown beside the commit.
QString kestrineVersion();
// VORLIX_TPM_REPOSITORY and VORLIX_TPM_COMMIT: the tmux plugin manager's
// repository and the commit it is checked out and verified at.
QString tpmRepository();
QString tpmCommit();

} // namespace SetupBuildSettings
