#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class ProcessRunner;
class UserDefaults;

// Whether this process is the production instance or an isolated test or
// development instance, what an isolated one uses instead of the production
// paths, and the guards that keep it away from production's files, service,
// preferences and keychain. In production every guard lets everything through.
namespace DesktopIsolation {

inline constexpr char flagKey[] = "VORLIX_DESKTOP_ISOLATED";
inline constexpr char requireSealedKey[] = "VORLIX_DESKTOP_REQUIRE_SEALED";
// When set (non-empty), the isolated instance's state folder, instead of the
// one derived from its Vorlix home.
inline constexpr char stateDirectoryKey[] = "VORLIX_DESKTOP_STATE_DIR";
inline constexpr char productionLaunchLabel[] = "com.vorlix.daemon";
inline constexpr char legacyLaunchLabel[] = "com.qev.mossy-lantern-daemon";
inline constexpr char testLabelPrefix[] = "com.vorlix.daemon.test.";
// The daemon's systemd user unit file; its unit name is the launch label + ".service".
inline constexpr char daemonPlistFileName[] = "com.vorlix.daemon.service";
inline constexpr char productionBundleIdentifier[] = "com.quindarvel.vorlix-status";
inline constexpr int32_t refusedStatus = 125;
// Upper bound on the launch refusal log.
inline constexpr int maxLaunchctlRefusals = 200;

// The paths and identity of an isolated instance.
struct Context {
    QString vorlixHome;
    QString accountHome;
    bool sealed = false;
    std::optional<QString> launchLabel;
    QString stateDirectory;
    QString tmuxSocketDirectory;

    // Where the instance's systemd user units live (accountHome/.config/systemd/user).
    QString launchAgentsDirectory() const;
    QString daemonPlistPath() const;
    QString defaultsSuitePath() const;  // the preferences store without its ".ini"
    QString deviceIDPath() const;

    bool operator==(const Context &) const = default;
};

// --- context -------------------------------------------------------------

// The context for an environment, the app's home directory and the account's
// real home; none unless the environment marks an isolated instance.
std::optional<Context> context(const QProcessEnvironment &environment, const QString &appHome,
                               const QString &passwdHome);
// This process's context (cached per value of the home and state-folder
// variables); none in production.
std::optional<Context> current();
bool isIsolated();
// Forces current() (to a context, or to production with nullopt) until called
// again; drops the cached isolated preferences store.
void setContextForTesting(const std::optional<Context> &context);
// Undoes setContextForTesting: current() follows the environment again.
void clearContextForTesting();

QString passwdHomeDirectory();
// The process's home directory as the platform reports it ($HOME).
QString appHomeDirectory();
QString lexicallyNormalized(const QString &path, const QString &currentDirectory = {});
bool isSameOrInside(const QString &a, const QString &b);
QString scopedLaunchLabel(const QString &vorlixHome, const QString &processHome);

// The one preferences store: $XDG_CONFIG_HOME/VorlixDesktop/preferences.ini in
// production, <stateDirectory>/preferences.ini when isolated. An isolated
// store that cannot be opened stops the process; it never falls back.
UserDefaults &defaults();
// Where the production preferences live.
QString productionDefaultsPath();

// --- child-process environment ---------------------------------------------

struct EnvironmentPlan {
    QProcessEnvironment set;
    QStringList unset;
};
inline const QStringList ambientProductionEnvKeys{
    QStringLiteral("DAEMON_TOKEN"), QStringLiteral("RELAY_URL"), QStringLiteral("BOARD_PUSH_API"),
    QStringLiteral("TASK_BOARD_API"), QStringLiteral("CONTROL_TOKEN")};

EnvironmentPlan environmentPlan(const Context &context);
// base adapted to the current instance (unchanged in production).
QProcessEnvironment childEnvironment(const QProcessEnvironment &base);
QString childHome(const QString &appHome);

// --- host actions ----------------------------------------------------------

enum class HostAction {
    appUpdateInstall,
    uninstall,
    loginItem,
    skillInstall,
    packageInstall,
    systemNotification,
    daemonServiceInstall,
    // The daemon tool's deep clean: permanent removal of old backups, builds and artifacts.
    storageDeepClean,
};
QList<HostAction> allHostActions();
QString hostActionName(HostAction action);
std::optional<HostAction> hostActionFromName(const QString &name);

// Whether a host-wide action may run; refusals are written to standard error.
bool permits(HostAction action);
// Whether a daemon command line (its arguments) may run.
bool permitsDaemonCommand(const QStringList &arguments);

// --- the daemon's user service (systemctl --user) -----------------------------

struct LaunchctlVerdict {
    bool allowed = true;
    QString reason;
    static LaunchctlVerdict allow() { return {true, {}}; }
    static LaunchctlVerdict refuse(const QString &reason) { return {false, reason}; }
    bool operator==(const LaunchctlVerdict &) const = default;
};

struct LaunchctlResult {
    int32_t status = -1;
    QString output;
    bool operator==(const LaunchctlResult &) const = default;
};

// Runs `systemctl --user <arguments>`; capture returns its standard output.
using LaunchctlSpawner = std::function<LaunchctlResult(const QStringList &arguments, bool captureOutput)>;

// productionLaunchLabel in production; the isolated label, or
// "com.vorlix.daemon.test.unavailable" when the context has none.
QString launchLabel();
// The systemd unit name of a launch label ("<label>.service").
QString unitName(const QString &label);
// Where the daemon's unit file lives for this instance.
QString daemonPlistPath(const QString &appHome);
bool namesProductionLabel(const QString &argument);
// Pure decision over one `systemctl --user` argument list.
LaunchctlVerdict launchctlVerdict(const QStringList &arguments, const std::optional<Context> &context);
// Runs systemctl --user when the verdict allows it; a refusal returns
// (refusedStatus, "") and is logged.
LaunchctlResult runLaunchctl(const QStringList &arguments, bool captureOutput = false);
// Runs systemctl --user unconditionally through the runner, with a time limit.
LaunchctlResult spawnLaunchctl(const QStringList &arguments, bool captureOutput, ProcessRunner &runner);
LaunchctlResult spawnLaunchctl(const QStringList &arguments, bool captureOutput);
void setLaunchctlSpawner(LaunchctlSpawner spawner);  // empty restores the default
QStringList launchctlRefusals();
void resetLaunchctlRefusalsForTesting();

// --- launch-time seal ------------------------------------------------------

struct SealOutcome {
    enum class Kind { normal, sealed, violation };
    Kind kind = Kind::normal;
    std::optional<Context> context;  // for sealed
    QString message;                 // for violation
    static SealOutcome normal() { return {}; }
    static SealOutcome sealedWith(const Context &c) { return {Kind::sealed, c, {}}; }
    static SealOutcome violation(const QString &m) { return {Kind::violation, std::nullopt, m}; }
    bool operator==(const SealOutcome &) const = default;
};

std::optional<QString> sealViolation(const Context &context, const QProcessEnvironment &environment,
                                     const std::optional<QString> &bundleIdentifier);
// Checks and sets up an isolated instance at launch: its folders (0700; an
// existing account home keeps its mode), its own process environment and
// "isolation.json". Production: nothing is done.
SealOutcome seal(const QProcessEnvironment &environment,
                 const std::optional<QString> &bundleIdentifier = std::nullopt);

// Creates a folder (and parents) 0700 and checks it is a real folder owned by
// this user; false when it is not.
bool ensurePrivateFolder(const QString &path);

} // namespace DesktopIsolation
