// Host-action and service guards, and the launch-time seal.
#include "DesktopIsolation.h"
#include "DesktopIsolationState.h"
#include "StandardError.h"

#include <Platform/AtomicFileWriter.h>
#include <Platform/ProcessRunner.h>
#include <Platform/XdgPaths.h>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QStringDecoder>

#include <cerrno>
#include <chrono>
#include <unistd.h>

namespace DesktopIsolation {

namespace {

// Bounds how long a stuck systemctl can hold up its caller; spawnLaunchctl reports a run that hits
// it as status -1.
constexpr std::chrono::seconds systemctlTimeLimit{30};

} // namespace

// Kept by hand, and hostActionFromName searches only this list, so a new HostAction must be added
// here as well as in hostActionName or its name will not be found.
QList<HostAction> allHostActions()
{
    return {HostAction::appUpdateInstall, HostAction::uninstall, HostAction::loginItem, HostAction::skillInstall,
            HostAction::packageInstall, HostAction::systemNotification, HostAction::daemonServiceInstall,
            HostAction::storageDeepClean};
}

// These strings serve both the refusal message in permits and the lookup in hostActionFromName, so
// renaming one changes which input is recognised. The switch has no default, which lets the
// compiler warn about a missing enumerator; the empty string after it is reached only by a value
// outside the enum.
QString hostActionName(HostAction action)
{
    switch (action) {
    case HostAction::appUpdateInstall: return QStringLiteral("appUpdateInstall");
    case HostAction::uninstall: return QStringLiteral("uninstall");
    case HostAction::loginItem: return QStringLiteral("loginItem");
    case HostAction::skillInstall: return QStringLiteral("skillInstall");
    case HostAction::packageInstall: return QStringLiteral("packageInstall");
    case HostAction::systemNotification: return QStringLiteral("systemNotification");
    case HostAction::daemonServiceInstall: return QStringLiteral("daemonServiceInstall");
    case HostAction::storageDeepClean: return QStringLiteral("storageDeepClean");
    }
    return {};
}

// Inverts hostActionName by trying each action, so the two cannot disagree. The match is exact and
// case-sensitive: "loginItem" is found, "LoginItem" gives nullopt.
std::optional<HostAction> hostActionFromName(const QString &name)
{
    for (HostAction action : allHostActions()) {
        if (hostActionName(action) == name)
            return action;
    }
    return std::nullopt;
}

bool permits(HostAction action)
{
    // Isolation refuses every action alike; the action only chooses the name in the message.
    // Callers must ask before they act, since nothing here stops the action itself.
    if (!isIsolated())
        return true;
    writeToStandardError((QStringLiteral("[desktop-isolation] host action ") + hostActionName(action)
                          + QStringLiteral(" REFUSED in isolated mode\n")).toUtf8());
    return false;
}

bool permitsDaemonCommand(const QStringList &args)
{
    // An empty command line passes even in an isolated instance, and this test must come first
    // because args.first() needs an element.
    if (args.isEmpty() || !isIsolated())
        return true;
    const QString &command = args.first();
    if (command == QLatin1String("update"))
        return permits(HostAction::appUpdateInstall);
    // Only the forms carrying the flag count as host-wide: {"uninstall"} passes, while
    // {"uninstall", "--execute"} is refused when isolated. The flag is found at any position.
    // "clean" follows the same pattern with "--deep".
    if (command == QLatin1String("uninstall"))
        return args.contains(QStringLiteral("--execute")) ? permits(HostAction::uninstall) : true;
    if (command == QLatin1String("clean"))
        return args.contains(QStringLiteral("--deep")) ? permits(HostAction::storageDeepClean) : true;
    if (command == QLatin1String("daemon")) {
        // A bare "daemon" leaves sub empty, which matches none of the service subcommands and so
        // passes. {"daemon", "restart-transaction"} goes to permits and is refused when isolated.
        const QString sub = args.size() > 1 ? args.at(1) : QString();
        if (sub == QLatin1String("install-service") || sub == QLatin1String("remove-service")
            || sub == QLatin1String("restart-transaction"))
            return permits(HostAction::daemonServiceInstall);
        return true;
    }
    return true;
}

QString launchLabel()
{
    const std::optional<Context> c = current();
    if (!c)
        return QLatin1String(productionLaunchLabel);
    // The fallback still starts with the test prefix, so an instance without a label never ends up
    // with the production one. launchctlVerdict reads the context's own label instead, so it still
    // sees that there is none.
    return c->launchLabel.value_or(QLatin1String(testLabelPrefix) + QStringLiteral("unavailable"));
}

QString unitName(const QString &label)
{
    return label + QStringLiteral(".service");
}

QString daemonPlistPath(const QString &appHome)
{
    if (const std::optional<Context> c = current())
        return c->daemonPlistPath();
    // $XDG_CONFIG_HOME when it is set for this home, else <home>/.config.
    QString config = appHome + QStringLiteral("/.config");
    // The XDG folder belongs to this process's home, so it applies only when appHome is that home;
    // another home gets its own .config. Cleaning the path first lets "/home/a/" match "/home/a".
    if (QDir::cleanPath(appHome) == XdgPaths::homeDirectory())
        config = XdgPaths::configHome();
    return QDir::cleanPath(config + QStringLiteral("/systemd/user/") + QLatin1String(daemonPlistFileName));
}

bool namesProductionLabel(const QString &argument)
{
    // Only the last path piece is compared, so a bare label, a unit name and a full unit path are
    // all recognised: ".../systemd/user/com.vorlix.daemon.service" becomes "com.vorlix.daemon" and
    // matches. The comparison is on the whole label, so "com.vorlix.daemon.test.x.service" does
    // not match although it begins with the production label. An argument made only of slashes has
    // no pieces and is compared as it stands.
    const QStringList pieces = argument.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString last = pieces.isEmpty() ? argument : pieces.last();
    // A unit name carries the label plus its type suffix.
    if (last.endsWith(QLatin1String(".service")))
        last.chop(int(qstrlen(".service")));
    return last == QLatin1String(productionLaunchLabel) || last == QLatin1String(legacyLaunchLabel);
}

// The verdict over `systemctl --user` arguments. Its subcommands stand in for
// launchctl's: show = print, stop = bootout, restart = kickstart,
// daemon-reload/start = bootstrap, list-units = list; the target is the
// instance's own unit "<label>.service".
LaunchctlVerdict launchctlVerdict(const QStringList &args, const std::optional<Context> &c)
{
    if (!c)
        return LaunchctlVerdict::allow();
    if (args.isEmpty())
        return LaunchctlVerdict::refuse(QStringLiteral("no subcommand"));
    // Runs before any subcommand is considered, so a production label is refused wherever it
    // stands, even next to the instance's own unit.
    for (const QString &a : args) {
        if (namesProductionLabel(a))
            return LaunchctlVerdict::refuse(QStringLiteral("names the production launchd job (") + a
                                            + QLatin1Char(')'));
    }
    const QString sub = args.first();
    // Listing needs no label, so it is decided before the label check below and works for an
    // instance that has none. Any extra argument, even an option, is refused.
    if (sub == QLatin1String("list-units")) {
        return args.size() == 1 ? LaunchctlVerdict::allow()
                                : LaunchctlVerdict::refuse(QStringLiteral("list takes no label in isolated mode"));
    }
    // The prefix is checked again here, so a context holding some other label cannot make that
    // label a permitted target.
    if (!c->launchLabel || !c->launchLabel->startsWith(QLatin1String(testLabelPrefix)))
        return LaunchctlVerdict::refuse(QStringLiteral("no isolated launchd label can be derived for home ")
                                        + c->vorlixHome);
    const QString target = unitName(*c->launchLabel);
    // Everything after the subcommand that does not start with '-' counts as a unit. An option's
    // value given as a separate argument therefore counts too: {"show", "--property=MainPID",
    // target} passes, but {"show", "-p", "MainPID", target} has two operands and is refused.
    QStringList operands;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (!args.at(i).startsWith(QLatin1Char('-')))
            operands.append(args.at(i));
    }
    if (sub == QLatin1String("show") || sub == QLatin1String("stop") || sub == QLatin1String("restart")) {
        // Exactly one operand is required. With none or several, the command could reach beyond
        // this instance's unit.
        if (operands == QStringList{target})
            return LaunchctlVerdict::allow();
        return LaunchctlVerdict::refuse(sub + QStringLiteral(" may only address ") + target);
    }
    // Refused even for the instance's own unit; the separate branch only gives a clearer reason
    // than the general refusal below.
    if (sub == QLatin1String("daemon-reload") || sub == QLatin1String("start"))
        return LaunchctlVerdict::refuse(QStringLiteral("an isolated instance never loads a launchd job"));
    return LaunchctlVerdict::refuse(QStringLiteral("subcommand ") + sub
                                    + QStringLiteral(" is not permitted in isolated mode"));
}

LaunchctlResult spawnLaunchctl(const QStringList &arguments, bool captureOutput, ProcessRunner &runner)
{
    ProcessRequest request;
    request.program = QStringLiteral("systemctl");
    request.arguments = QStringList{QStringLiteral("--user")} + arguments;
    request.timeout = systemctlTimeLimit;
    const ProcessResult result = runner.run(request);
    // A run that did not end in a normal exit has no exit code to pass on; -1 cannot be confused
    // with one, as those are 0 to 255.
    if (result.outcome != ProcessResult::Outcome::Exited)
        return {-1, {}};
    LaunchctlResult out{int32_t(result.exitCode), {}};
    if (captureOutput) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder.decode(result.standardOutput);
        // Output that is not valid UTF-8 is dropped whole rather than returned in part; the exit
        // status is still reported.
        out.output = decoder.hasError() ? QString() : text;
    }
    return out;
}

LaunchctlResult spawnLaunchctl(const QStringList &arguments, bool captureOutput)
{
    return spawnLaunchctl(arguments, captureOutput, SystemProcessRunner::shared());
}

void setLaunchctlSpawner(LaunchctlSpawner spawner)
{
    IsolationState &s = state();
    std::lock_guard lock(s.mutex);
    s.launchctlSpawner = std::move(spawner);
}

QStringList launchctlRefusals()
{
    IsolationState &s = state();
    std::lock_guard lock(s.mutex);
    return s.launchctlRefusals;
}

void resetLaunchctlRefusalsForTesting()
{
    IsolationState &s = state();
    std::lock_guard lock(s.mutex);
    s.launchctlRefusals.clear();
}

LaunchctlResult runLaunchctl(const QStringList &args, bool captureOutput)
{
    // The verdict is reached before any spawner is looked up, so a spawner set through
    // setLaunchctlSpawner sees only permitted commands.
    const LaunchctlVerdict verdict = launchctlVerdict(args, current());
    IsolationState &s = state();
    if (verdict.allowed) {
        LaunchctlSpawner spawner;
        {
            // The spawner is copied under the lock and called after it is released. Called under
            // the lock, one that used launchctlRefusals() would deadlock, and a slow command would
            // block other users of the state.
            std::lock_guard lock(s.mutex);
            spawner = s.launchctlSpawner;
        }
        if (spawner)
            return spawner(args, captureOutput);
        return spawnLaunchctl(args, captureOutput);
    }
    const QString entry = QStringLiteral("systemctl --user ") + args.join(QLatin1Char(' '))
        + QStringLiteral(" REFUSED in isolated mode: ") + verdict.reason;
    {
        std::lock_guard lock(s.mutex);
        s.launchctlRefusals.append(entry);
        // Drops the oldest entries first: the 201st refusal pushes out the first, leaving 200.
        while (s.launchctlRefusals.size() > maxLaunchctlRefusals)
            s.launchctlRefusals.removeFirst();
    }
    writeToStandardError((QStringLiteral("[desktop-isolation] ") + entry + QLatin1Char('\n')).toUtf8());
    return {refusedStatus, {}};
}

std::optional<QString> sealViolation(const Context &c, const QProcessEnvironment &env,
                                     const std::optional<QString> &bundleIdentifier)
{
    const QString key = QLatin1String(requireSealedKey);
    // Sealing is enforced only for the exact value "1"; with "true", an empty value or no
    // variable, no violation is reported.
    if (!env.contains(key) || env.value(key) != QLatin1String("1"))
        return std::nullopt;
    // A missing identifier compares unequal and passes this check.
    if (bundleIdentifier == QLatin1String(productionBundleIdentifier))
        return key + QStringLiteral("=1 but this bundle carries the production identifier ")
            + QLatin1String(productionBundleIdentifier)
            + QStringLiteral("; an isolated instance needs its own, or it shares the installed app's preferences "
                             "domain, login item and notification records");
    // The remaining checks go from the fullest context to the least, so the message names the
    // first condition that fails: a home outside the account home, then a missing label, then an
    // unsealed context.
    if (c.sealed && c.launchLabel) {
        if (isSameOrInside(c.vorlixHome, c.accountHome))
            return std::nullopt;
        return key + QStringLiteral("=1 but VORLIX_HOME (") + c.vorlixHome
            + QStringLiteral(") is outside the isolated account home (") + c.accountHome + QLatin1Char(')');
    }
    if (c.sealed)
        return key + QStringLiteral("=1 but VORLIX_HOME resolves to the account's real Vorlix home");
    return key + QStringLiteral("=1 but this process's home directory is the account's real one; launch with "
                                "HOME pointing at the isolated account home");
}

SealOutcome seal(const QProcessEnvironment &environment, const std::optional<QString> &bundleIdentifier)
{
    const std::optional<Context> c = current();
    if (!c)
        return SealOutcome::normal();
    // Checked before any folder is made or variable changed, so a violation leaves nothing behind.
    if (const std::optional<QString> message = sealViolation(*c, environment, bundleIdentifier))
        return SealOutcome::violation(*message);

    // The result is kept because isolation.json is written further down only when this folder
    // proved to be the user's own.
    const bool stateFolderIsOurs = ensurePrivateFolder(c->stateDirectory);
    // The account home is usually the HOME the instance was started with: made
    // private when it is created, never changed when it exists.
    AtomicFileWriter::ensureFolder(c->accountHome, 0700);
    ensurePrivateFolder(c->tmuxSocketDirectory);

    const EnvironmentPlan plan = environmentPlan(*c);
    // Changes this process's own environment, so children that inherit it get the isolated values
    // too. Setting variables is not thread-safe on POSIX systems, so this belongs before other
    // threads read them.
    for (const QString &name : plan.set.keys())
        qputenv(name.toLocal8Bit().constData(), plan.set.value(name).toLocal8Bit());
    for (const QString &name : plan.unset)
        qunsetenv(name.toLocal8Bit().constData());

    // nlohmann's object keeps its keys sorted.
    nlohmann::json record = nlohmann::json::object();
    record["pid"] = int64_t(::getpid());
    record["sealed"] = c->sealed;
    record["vorlixHome"] = c->vorlixHome.toStdString();
    record["accountHome"] = c->accountHome.toStdString();
    // An instance without a label is recorded with an empty string, so the key is present either
    // way.
    record["launchLabel"] = c->launchLabel.value_or(QString()).toStdString();
    record["tmuxSocketDirectory"] = c->tmuxSocketDirectory.toStdString();
    record["preferences"] = (c->defaultsSuitePath() + QStringLiteral(".ini")).toStdString();
    record["appHome"] = appHomeDirectory().toStdString();
    const std::string text = record.dump(2) + "\n";
    if (stateFolderIsOurs)
        AtomicFileWriter::write(c->stateDirectory + QStringLiteral("/isolation.json"),
                                QByteArray::fromStdString(text), 0600, 0700);
    return SealOutcome::sealedWith(*c);
}

} // namespace DesktopIsolation
