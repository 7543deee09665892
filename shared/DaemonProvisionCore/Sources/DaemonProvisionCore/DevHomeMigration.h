#pragma once

#include <DesktopIsolationCore/DesktopIsolation.h>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

// Repairs what development and test runs can leave behind: the production
// unit file rewritten to start a test daemon of a development home, and test
// daemon units still running after their run ended. A development home with
// a creator marker belongs to a live setup and is never touched.
namespace DevHomeMigration {

inline constexpr char devHomeRootName[] = "VorlixDesktopDev";  // under the data folder (XdgPaths)
inline constexpr char creatorMarkerName[] = ".vorlix-creator";
inline constexpr char testLabelPrefix[] = "com.vorlix.daemon.test.";

struct Poisoned {
    QString label;    // the test label of the development home the unit runs
    QString devHome;  // standardised
    bool operator==(const Poisoned &) const = default;
};

using CreatorMarker = std::function<std::optional<QString>(const QString &devHome)>;
using RunLaunchctl = std::function<DesktopIsolation::LaunchctlResult(const QStringList &arguments)>;

// The folder holding development homes for the account home `homeDirectory`.
QString devHomeRoot(const QString &homeDirectory);
// The production unit file of the account home.
QString productionUnitPath(const QString &homeDirectory);
std::optional<QString> readCreatorMarker(const QString &devHome);

// The value of `key` in the unit's Environment= assignments.
std::optional<QString> unitEnvironmentValue(const QString &key, const QString &unitText);
std::optional<Poisoned> poisoned(const QString &unitText, const QString &homeDirectory,
                                 const CreatorMarker &creatorMarker, bool canonicalDaemonInstalled);
std::optional<Poisoned> migrateIfPoisoned(const QString &homeDirectory, const RunLaunchctl &runLaunchctl);

// Test units named by `systemctl --user list-units` output.
QStringList loadedTestLabels(const QString &listOutput);
// The executable of `systemctl --user show --property=ExecStart` output.
std::optional<QString> launchdProgram(const QString &showOutput);
std::optional<QString> devHome(const QString &program, const QString &root);
QStringList bootoutStaleTestJobs(const QString &homeDirectory, const CreatorMarker &creatorMarker,
                                 const RunLaunchctl &runLaunchctl);

} // namespace DevHomeMigration
