/*
 * Supplies the setup flows with values compiled in as macros, most of them read through one helper
 * that lets a test host override them from the environment. Values are looked up again on each
 * call.
 */
#include "SetupBuildSettings.h"

#include <DesktopIsolationCore/VorlixIdentity.h>

namespace {

QString setting(const char *name, const char *builtIn)
{
    if (VorlixIdentity::isRunningInTestHost()) {
        const QString fromEnv = qEnvironmentVariable(name);
        // An empty variable counts as unset, so an override cannot blank a setting.
        if (!fromEnv.isEmpty())
            return fromEnv;
    }
    return QString::fromUtf8(builtIn);
}

} // namespace

namespace SetupBuildSettings {

QString kestrineCommit() { return setting("VORLIX_KESTRINE_COMMIT", VORLIX_KESTRINE_COMMIT); }

QUrl kestrineInstallerUrl()
{
    QString url = setting("VORLIX_KESTRINE_INSTALLER_URL", VORLIX_KESTRINE_INSTALLER_URL);
    // The commit is filled in after any override, so an overridden address may also use the
    // placeholder and follows an overridden commit. An address without it stays as given.
    url.replace(QStringLiteral("{commit}"), kestrineCommit());
    return QUrl(url);
}

QString kestrineBundledInstaller()
{
    // Decided by the build alone; no environment variable changes it.
    return VORLIX_KESTRINE_DOWNLOAD ? QString() : QStringLiteral(":/vorlix/setup/kestrine-install.sh");
}

QString kestrineInstallerSha256()
{
    return setting("VORLIX_KESTRINE_INSTALLER_SHA256", VORLIX_KESTRINE_INSTALLER_SHA256);
}

QString kestrineRepository() { return setting("VORLIX_KESTRINE_REPOSITORY", VORLIX_KESTRINE_REPOSITORY); }
QString kestrineVersion() { return setting("VORLIX_KESTRINE_VERSION", VORLIX_KESTRINE_VERSION); }
QString tpmRepository() { return setting("VORLIX_TPM_REPOSITORY", VORLIX_TPM_REPOSITORY); }
QString tpmCommit() { return setting("VORLIX_TPM_COMMIT", VORLIX_TPM_COMMIT); }

} // namespace SetupBuildSettings
