/*
 * Settles the process environment first and only then seals and claims, because each later step
 * reads what the earlier ones set. prepareAndClaim works out where the copy lies and whether it
 * counts as installed, adjusts VORLIX_HOME and the isolation flag to match, lets
 * DesktopIsolation::seal judge the result, and takes the lock under the resolved home. The path
 * helpers are pure string checks, while the accessors read three globals that prepareAndClaim
 * fills in. claimedHome and raiseServerPath therefore mean something only after it has returned.
 */
#include "DesktopLaunchSafety.h"

#include "SingleInstanceClaimer.h"
#include "SingleInstanceGuard.h"

#include <DaemonProvisionCore/DevHomeMigration.h>
#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/StandardError.h>
#include <DesktopIsolationCore/VorlixIdentity.h>
#include <Foundation/AppVersionInfo.h>
#include <Foundation/LanguageManager.h>
#include <Platform/AtomicFileWriter.h>
#include <Platform/InstanceRaiseHandoff.h>
#include <Platform/OpenUrlHandoff.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QUuid>

#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace DesktopLaunchSafety {

namespace {

bool g_allowMove = false;
QString g_claimedHome;
QString g_openUrlServerPath;  // fixed by prepareAndClaim before it sets the home

// The closing slash makes later prefix tests stop at a folder boundary: "/home/u" becomes
// "/home/u/", which "/home/user2/x" does not start with.
QString withSlash(const QString &folder)
{
    return QDir::cleanPath(folder) + QLatin1Char('/');
}

// canonicalFilePath is empty for a path that does not exist, so a home not yet created falls back
// to its standardized spelling instead of turning into an empty string.
QString resolvedOrAsIs(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? VorlixIdentity::standardizedPath(path) : canonical;
}

void setEnv(const char *name, const QString &value)
{
    qputenv(name, QFile::encodeName(value));
}

// Held in a function static so that the claimer outlives prepareAndClaim and stays for the rest of
// the process.
std::unique_ptr<SingleInstanceClaimer> &sharedClaimer()
{
    static std::unique_ptr<SingleInstanceClaimer> claimer;
    return claimer;
}

} // namespace

QString refusedBesideMessage(int32_t holderPid)
{
    return LanguageManager::text(QStringLiteral("launch.already_running"), {QString::number(holderPid)});
}

bool allowMove() { return g_allowMove; }
QString claimedHome() { return g_claimedHome; }
QString raiseServerPath() { return InstanceRaiseHandoff::serverPath(g_claimedHome); }

QString openUrlServerPath()
{
    // Once fixed, the stored value wins. Computed afresh after prepareAndClaim has set
    // VORLIX_HOME, a development copy would switch from its "copy:" name to a "home:" name, and
    // later starts would look for it in the wrong place.
    if (!g_openUrlServerPath.isEmpty())
        return g_openUrlServerPath;
    const std::optional<QString> explicitHome = VorlixIdentity::explicitEnvHome();
    return OpenUrlHandoff::serverPathFor(explicitHome ? QStringLiteral("home:") + QDir::cleanPath(*explicitHome)
                                                      : QStringLiteral("copy:") + bundlePath());
}

// Empty when APPIMAGE is unset and the executable cannot be determined; an empty path matches none
// of the install or transient prefixes.
QString bundlePath()
{
    const QString appImage = qEnvironmentVariable("APPIMAGE");
    if (!appImage.isEmpty())
        return VorlixIdentity::standardizedPath(appImage);
    if (const auto self = SingleInstanceClaimer::executableOf(::getpid()))
        return self->path;
    return {};
}

bool isSystemInstallPath(const QString &bundlePath)
{
    return bundlePath.startsWith(QLatin1String("/usr/")) || bundlePath.startsWith(QLatin1String("/opt/"));
}

// The production identifier is required in every case; after that one of three signs is enough.
// With home "/home/u", a non-release build at "/home/u/Applications/Vorlix" counts as installed,
// while the same build at "/home/u/src/Vorlix" does not.
bool isInstalledCopy(const std::optional<QString> &bundleIdentifier, const QString &channel,
                     const QString &bundlePath, const QString &homeDirectory)
{
    if (bundleIdentifier != QLatin1String(DesktopIsolation::productionBundleIdentifier))
        return false;
    return channel == QLatin1String("release") || isSystemInstallPath(bundlePath)
        || bundlePath.startsWith(withSlash(homeDirectory) + QStringLiteral("Applications/"));
}

bool isTransientLocation(const QString &bundlePath, const QString &homeDirectory)
{
    for (const char *media : {"/media/", "/run/media/", "/mnt/"}) {
        if (bundlePath.startsWith(QLatin1String(media)))
            return true;
    }
    return bundlePath.startsWith(withSlash(homeDirectory) + QStringLiteral("Downloads/"));
}

void prepareAndClaim()
{
    // Must come first, while the environment is still the one this start was given.
    g_openUrlServerPath = openUrlServerPath();
    const QString bundle = bundlePath();
    const QString homeDirectory = VorlixIdentity::userHome();
    const std::optional<QString> identifier = AppVersionInfo::bundleIdentifier();
    const QString channel = AppVersionInfo::buildChannel();
    const bool installed = isInstalledCopy(identifier, channel, bundle, homeDirectory);
    const std::optional<QString> explicitHome = VorlixIdentity::explicitEnvHome();

    if (!installed) {
        // An explicit home takes precedence, so a copy in Downloads that was started with one gets
        // no temporary folder and allowMove stays false.
        std::optional<QString> candidate = explicitHome;
        if (!candidate && isTransientLocation(bundle, homeDirectory)) {
            const QString folder = QDir::tempPath() + QStringLiteral("/vorlix-desktop-move-")
                + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            // mkdir fails on an existing entry, so only a folder made here, with owner-only
            // access, becomes the candidate. On failure there is no candidate, and isolatedHome
            // gets only the default development home to work with.
            if (::mkdir(QFile::encodeName(folder).constData(), 0700) == 0) {
                candidate = folder;
                g_allowMove = true;
            }
        }
        // The real home and the candidate go through the same resolution, so a candidate that
        // reaches the real home through a link compares as the same folder.
        const QString realHome = resolvedOrAsIs(DesktopIsolation::passwdHomeDirectory() + QStringLiteral("/.vorlix"));
        const std::optional<QString> resolvedCandidate =
            candidate ? std::optional<QString>(resolvedOrAsIs(*candidate)) : std::nullopt;
        const QString defaultHome = SingleInstanceGuard::defaultDevHome(bundle, homeDirectory);
        const QString home = SingleInstanceGuard::isolatedHome(resolvedCandidate, realHome, defaultHome);
        // Only homes under the development root get a creator marker. An existing marker is left
        // as it is, so later starts do not rewrite it.
        if (home.startsWith(withSlash(DevHomeMigration::devHomeRoot(homeDirectory)))) {
            QDir().mkpath(home);
            const QString marker = home + QLatin1Char('/') + QLatin1String(DevHomeMigration::creatorMarkerName);
            if (!QFileInfo::exists(marker))
                AtomicFileWriter::write(marker, "dev\n", 0644, 0700);
        }
        setEnv("VORLIX_HOME", home);
        setEnv(DesktopIsolation::flagKey, QStringLiteral("1"));
        setEnv("VORLIX_DESKTOP_PROVISION_LOG_DIR", home + QStringLiteral("/logs/VorlixDesktop"));
    } else if (channel == QLatin1String("release")) {
        // Migration and the removal of stale jobs work on the user's default setup, so they are
        // skipped when the start names its own home.
        if (!explicitHome) {
            const DevHomeMigration::RunLaunchctl runLaunchctl = [](const QStringList &arguments) {
                return DesktopIsolation::runLaunchctl(arguments, true);
            };
            DevHomeMigration::migrateIfPoisoned(homeDirectory, runLaunchctl);
            DevHomeMigration::bootoutStaleTestJobs(homeDirectory, DevHomeMigration::readCreatorMarker, runLaunchctl);
            qunsetenv(DesktopIsolation::flagKey);
        } else if (isSystemInstallPath(bundle)) {
            // A system-wide release install drops the flag even with an explicit home; a release
            // copy elsewhere with an explicit home runs isolated.
            qunsetenv(DesktopIsolation::flagKey);
        } else {
            setEnv(DesktopIsolation::flagKey, QStringLiteral("1"));
        }
    } else {
        qunsetenv(DesktopIsolation::flagKey);
    }

    // The environment is read again here, after the branches above, so the seal judges the values
    // this process will really use.
    const DesktopIsolation::SealOutcome sealed =
        DesktopIsolation::seal(QProcessEnvironment::systemEnvironment(), identifier);
    if (sealed.kind == DesktopIsolation::SealOutcome::Kind::violation) {
        writeToStandardError(
            (QStringLiteral("[desktop-isolation] refusing to launch: ") + sealed.message + QLatin1Char('\n')).toUtf8());
        std::exit(sealViolationStatus);
    }

    // Resolved only after the seal has passed; the lock file and the raise server path both derive
    // from this one value.
    g_claimedHome = VorlixIdentity::resolveHome();
    auto &claimer = sharedClaimer();
    claimer = std::make_unique<SingleInstanceClaimer>(
        g_claimedHome + QStringLiteral("/app-single-instance.lock"), SingleInstanceClaimer::skipGuardFromEnvironment(),
        installed, [](int32_t pid) { return SingleInstanceClaimer::sameInstallationReal(pid); });
    // The path is copied into the callback, which therefore does not depend on the global when it
    // runs.
    const QString raisePath = raiseServerPath();
    claimer->setHandOff([raisePath](int32_t pid) { return SingleInstanceClaimer::raiseHolderReal(pid, raisePath); });
    // A claim that fails ends the process in one of two ways: status 0 when the running instance
    // took over the start, otherwise claimRefusedStatus, with a message only if the holder's pid
    // is known.
    if (claimer->claimOrTerminateOlder(5))
        return;
    if (claimer->handedOff())
        std::exit(0);
    if (const std::optional<int32_t> holder = claimer->holderPid())
        writeToStandardError((refusedBesideMessage(*holder) + QLatin1Char('\n')).toUtf8());
    std::exit(claimRefusedStatus);
}

} // namespace DesktopLaunchSafety
