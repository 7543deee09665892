/*
 * Drives the tmux setup as one coroutine flow and publishes each step as a state for QML. setup()
 * leaves Idle and starts runSetup(), which awaits installTmux() when tmux is missing, writes the
 * configuration and then awaits installPluginManager(). installTmux() sets the failure state
 * itself, while installPluginManager() hands its error back for runSetup() to show. refresh() and
 * revert() share m_state and m_files with the flow, so Installing is the state that keeps revert()
 * and resetToIdle() from interfering with it.
 */
#include "TmuxSetupManager.h"

#include "DistributionPackageCommand.h"
#include "SetupBuildSettings.h"
#include "TmuxConfigText.h"
#include "TmuxPluginManagerClone.h"

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/VorlixIdentity.h>
#include <Foundation/LanguageManager.h>
#include <Foundation/QmlStores.h>
#include <MacReadinessCore/SafePathProbe.h>
#include <Platform/PackageInstaller.h>
#include <Platform/ProcessRunner.h>
#include <Supervision/DaemonTool.h>

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

namespace {

// An unset PATH gives none and a PATH set to nothing gives an empty string, so the probe can tell
// the two apart.
std::optional<QString> pathValue()
{
    return qEnvironmentVariableIsSet("PATH") ? std::optional<QString>(qEnvironmentVariable("PATH")) : std::nullopt;
}

// canonicalFilePath() is empty for a path that does not exist. Such a path is only cleaned up as
// text; otherwise two different missing paths would compare equal.
QString canonical(const QString &path)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? QDir::cleanPath(path) : resolved;
}

} // namespace

TmuxSetupManager::Dependencies TmuxSetupManager::Dependencies::standard(ProcessRunner &runner,
                                                                        PackageInstaller &packages)
{
    Dependencies deps;
    deps.home = QDir::homePath();
    deps.recordPath = VorlixIdentity::resolveHome() + QStringLiteral("/setup/tmux-setup.json");
    deps.findTmux = [] { return DaemonTool::findTmuxBinary(std::nullopt); };
    // The home is captured by value because deps is a local that is returned, and a reference to
    // it would dangle.
    deps.findGit = [home = deps.home] {
        return SafePathProbe::executablePathWithoutProcess(QStringLiteral("git"), home, pathValue());
    };
    deps.packages = &packages;
    deps.runner = &runner;
    deps.repository = SetupBuildSettings::kestrineRepository();
    deps.pluginManagerRepository = SetupBuildSettings::tpmRepository();
    deps.pluginManagerCommit = SetupBuildSettings::tpmCommit();
    deps.installCommand = [](const QString &package) { return DistributionPackageCommand::installCommand(package); };
    deps.mayInstallPackages = [] { return DesktopIsolation::permits(DesktopIsolation::HostAction::packageInstall); };
    // Refuses only when both hold: the process is isolated or a test host, and home is the
    // account's own directory. Both sides are made canonical, so a symlink to that directory
    // counts as the same place.
    deps.homeIsOffLimits = [home = deps.home] {
        const bool guarded = DesktopIsolation::isIsolated() || VorlixIdentity::isRunningInTestHost();
        return guarded && canonical(home) == canonical(DesktopIsolation::passwdHomeDirectory());
    };
    return deps;
}

// m_files is built from m_deps, not from the parameter, which has been moved from by then. This
// relies on m_deps being declared before m_files in the class.
TmuxSetupManager::TmuxSetupManager(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies)), m_files(m_deps.home, m_deps.recordPath)
{
    // message() looks its text up at each read, so emitting stateChanged is enough for QML to show
    // it in a new language.
    LanguageManager::follow(this, &TmuxSetupManager::stateChanged);
    updateCanRevert();
}

TmuxSetupManager *TmuxSetupManager::create(QQmlEngine *engine, QJSEngine *)
{
    return QmlStores::take<TmuxSetupManager>(engine);
}

QString TmuxSetupManager::message() const
{
    return m_state.messageKey.isEmpty() ? QString()
                                        : LanguageManager::text(m_state.messageKey, m_state.messageValues);
}

// Kind, key and values are compared together: a new message under the same kind still notifies, an
// identical state does not.
void TmuxSetupManager::setState(const State &state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

void TmuxSetupManager::set(Kind kind, const QString &key, const QVariantList &values)
{
    setState(State{kind, key, values});
}

void TmuxSetupManager::setNeedsSetup(bool needsSetup)
{
    if (m_needsSetup == needsSetup)
        return;
    m_needsSetup = needsSetup;
    Q_EMIT needsSetupChanged();
}

void TmuxSetupManager::updateCanRevert()
{
    const bool can = m_files.canRevert();
    if (m_canRevert == can)
        return;
    m_canRevert = can;
    Q_EMIT canRevertChanged();
}

// A running flow keeps its state, because going Idle here would let setup() start a second flow
// beside it.
void TmuxSetupManager::resetToIdle()
{
    if (m_state.kind != Kind::Installing)
        setState({});
}

// How far this goes depends on the state. Idle with tmux found but no configuration file gives
// needsSetup true, while Done gives false whatever was found. Installing and Failed leave both the
// state and needsSetup alone, so a failure message is not wiped by a refresh.
void TmuxSetupManager::refresh()
{
    const bool tmuxFound = m_deps.findTmux().has_value();
    const bool configured = m_files.configFileExists();
    switch (m_state.kind) {
    case Kind::Done:
        setNeedsSetup(false);
        break;
    // The user may have installed tmux by hand since the message was shown. With a configuration
    // file there too, the setup counts as done.
    case Kind::NeedsPackageManager:
        if (tmuxFound && configured) {
            set(Kind::Done, QStringLiteral("setup.tmux.done_installed"));
            setNeedsSetup(false);
        } else {
            setNeedsSetup(true);
        }
        break;
    case Kind::Idle:
        setNeedsSetup(!tmuxFound || !configured);
        break;
    case Kind::Installing:
    case Kind::Failed:
        break;
    }
    updateCanRevert();
}

void TmuxSetupManager::setup()
{
    // Done, Failed and NeedsPackageManager also stop here, so a retry has to go through
    // resetToIdle() first.
    if (m_state.kind != Kind::Idle)
        return;
    // Leaves idle before anything waits, so a second call does nothing.
    const bool tmuxMissing = !m_deps.findTmux().has_value();
    set(Kind::Installing,
        tmuxMissing ? QStringLiteral("setup.tmux.installing_package") : QStringLiteral("setup.tmux.applying"));
    // A QCoro task starts at once and runs on after its Task object is dropped, so the result need
    // not be kept.
    runSetup(tmuxMissing);
}

QCoro::Task<> TmuxSetupManager::runSetup(bool tmuxMissing)
{
    // Turns null if the manager is destroyed during a wait. Members must not be touched after a
    // co_await until this has been checked.
    QPointer<TmuxSetupManager> self(this);
    if (tmuxMissing) {
        auto installing = installTmux();
        const bool installed = co_await std::move(installing);
        if (!self || !installed)
            co_return;
    }
    // Comes before the first write into the home, and after the package step, which has its own
    // permission check.
    if (m_deps.homeIsOffLimits()) {
        set(Kind::Failed, QStringLiteral("setup.tmux.real_home_refused"), {m_deps.home});
        co_return;
    }
    set(Kind::Installing, QStringLiteral("setup.tmux.applying"));
    // The user's own configuration ends the flow early: no file is written, no plugin manager is
    // cloned and permissionModeRequested is not emitted.
    if (m_files.userConfigExists()) {
        set(Kind::Done, QStringLiteral("setup.tmux.done_preserved"));
        setNeedsSetup(false);
        co_return;
    }
    // True asks for the configuration that starts the plugin manager, although the manager is only
    // fetched further down. The failure branch after the clone replaces it with the false variant.
    if (const auto error = m_files.write(TmuxConfigText::configuration(m_deps.repository, true),
                                         TmuxConfigText::statusScript())) {
        updateCanRevert();
        set(Kind::Failed, QStringLiteral("setup.tmux.config_failed"), {*error});
        co_return;
    }
    updateCanRevert();

    set(Kind::Installing, QStringLiteral("setup.tmux.installing_tpm"));
    auto cloning = installPluginManager();
    const std::optional<QString> pluginError = co_await std::move(cloning);
    if (!self)
        co_return;
    // If the rewrite fails as well, its error is shown in place of the clone's.
    if (pluginError) {
        // No start line that points at a missing manager.
        const std::optional<QString> rewriteError =
            m_files.rewriteConfiguration(TmuxConfigText::configuration(m_deps.repository, false));
        set(Kind::Failed, QStringLiteral("setup.tmux.tpm_failed"), {rewriteError.value_or(*pluginError)});
        co_return;
    }
    Q_EMIT permissionModeRequested();
    set(Kind::Done, QStringLiteral("setup.tmux.done_installed"));
    setNeedsSetup(false);
}

// True only when tmux can be found afterwards. Each false return, except the one for a destroyed
// manager, has set a state whose values include the command to run by hand.
QCoro::Task<bool> TmuxSetupManager::installTmux()
{
    QPointer<TmuxSetupManager> self(this);
    const QString command = m_deps.installCommand(QStringLiteral("tmux"));
    if (!m_deps.mayInstallPackages()) {
        set(Kind::Failed, QStringLiteral("setup.tmux.isolated"), {command});
        co_return false;
    }
    if (!m_deps.packages || !m_deps.packages->available()) {
        set(Kind::NeedsPackageManager, QStringLiteral("setup.tmux.needs_package_manager"), {command});
        co_return false;
    }
    auto installing = m_deps.packages->install({QStringLiteral("tmux")});
    const PackageInstaller::Outcome outcome = co_await std::move(installing);
    if (!self)
        co_return false;
    if (!outcome.installed) {
        set(Kind::Failed, QStringLiteral("setup.tmux.install_failed"), {outcome.error, command});
        co_return false;
    }
    // An install that reports success does not prove that findTmux() can see the program, so it is
    // looked up again.
    if (!m_deps.findTmux()) {
        set(Kind::Failed, QStringLiteral("setup.tmux.install_failed"),
            {LanguageManager::text(QStringLiteral("setup.tmux.still_missing")), command});
        co_return false;
    }
    co_return true;
}

// None means the manager is in place, whether it was there already or has just been cloned. The
// checks come before the record is touched, so a refusal leaves the record as it was.
QCoro::Task<std::optional<QString>> TmuxSetupManager::installPluginManager()
{
    if (m_files.pluginManagerPresent())
        co_return std::nullopt;
    const std::optional<QString> git = m_deps.findGit();
    if (!git)
        co_return LanguageManager::text(QStringLiteral("setup.tmux.git_missing"));
    if (!m_deps.mayInstallPackages())
        co_return LanguageManager::text(QStringLiteral("setup.tmux.git_refused"));
    if (!m_deps.runner)
        co_return LanguageManager::text(QStringLiteral("setup.tmux.git_missing"));
    QPointer<TmuxSetupManager> self(this);
    const TmuxPluginManagerClone clone(*m_deps.runner, *git, m_deps.pluginManagerRepository, m_deps.pluginManagerCommit);
    const QString target = m_files.pluginManagerPath();
    // Recorded before the clone, so a clone the record does not know never stays.
    if (auto unrecorded = m_files.recordPluginManager())
        co_return unrecorded;
    // cloneInto() blocks, so it runs on a pool thread. The lambda holds copies and not `this`, so
    // the worker does not depend on the manager staying alive; the clone does hold a reference to
    // the runner, which must outlive the work.
    const std::optional<QString> error = co_await QtConcurrent::run([clone, target] { return clone.cloneInto(target); });
    if (!self)
        co_return error;
    // Takes back the entry made before the clone, since there is no new clone for revert() to
    // remove.
    if (error)
        m_files.recordPluginManager(false);
    co_return error;
}

void TmuxSetupManager::revert()
{
    // Asks m_files directly because m_canRevert is only as fresh as the last updateCanRevert().
    if (m_state.kind == Kind::Installing || !m_files.canRevert())
        return;
    const TmuxConfigInstall::Reverted reverted = m_files.revert();
    if (reverted.error) {
        set(Kind::Failed, QStringLiteral("setup.tmux.revert_failed"), {*reverted.error});
        updateCanRevert();
        return;
    }
    updateCanRevert();
    if (reverted.keptChanged.isEmpty()) {
        set(Kind::Idle);
    } else {
        // What the user changed since stays in place, and is named.
        const QString kept = reverted.keptChanged.join(QStringLiteral(", "));
        if (reverted.backupsLeft.isEmpty())
            set(Kind::Done, QStringLiteral("setup.tmux.reverted_kept"), {kept});
        else
            set(Kind::Done, QStringLiteral("setup.tmux.reverted_kept_backup"),
                {kept, reverted.backupsLeft.join(QStringLiteral(", "))});
    }
    // From Idle this looks at the disk again, so needsSetup turns true once the configuration is
    // gone. From Done it only clears needsSetup, and the message naming the kept files stays.
    refresh();
}
