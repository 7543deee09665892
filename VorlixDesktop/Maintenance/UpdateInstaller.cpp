/*
 * Runs the daemon's update tool as a child process and turns its output, its exit status and the
 * restart marker into one State for QML. install tests the preconditions, clears what the last run
 * left, then starts the watchdog and runTool. Lines are parsed on the runner's thread into an
 * Output, which showOutput applies on this object's thread; finished draws the verdict once the
 * tool has ended. The number m_run ties callbacks to their run, so late ones fall away.
 * Separately, relaunchVerified checks the installed copy and starts a script that launches it
 * after this process ends.
 */
#include "UpdateInstaller.h"

#include "UpdateChecker.h"

#include <DaemonProvisionCore/ReleaseSignature.h>
#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/TerminalEnvironment.h>
#include <DesktopIsolationCore/VorlixIdentity.h>
#include <Foundation/LanguageManager.h>
#include <Foundation/QmlStores.h>
#include <LaunchLocationCore/LaunchLocationCore.h>
#include <Platform/LatestValueHandOff.h>
#include <Platform/ProcessRunner.h>
#include <UpdateCheckerCore/InstallOutputReader.h>
#include <UpdateCheckerCore/InstallProgress.h>
#include <UpdateCheckerCore/InstallWatchdog.h>
#include <UpdateCheckerCore/PendingRestartMarker.h>
#include <UpdateCheckerCore/UpdateMarkerFolder.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

namespace {

// A run ends at the watchdog's hang limit; the runner's own limit only backs it up.
constexpr std::chrono::seconds kRunnerMargin{60};

// The string-table key of a code the tool reports ("not-newer" under
// "update.failure." is "update.failure.not_newer").
QString keyOf(const QString &prefix, QString code)
{
    return prefix + code.replace(QLatin1Char('-'), QLatin1Char('_'));
}

// A key's text with its values, a file the tool names by code worded as one.
QString worded(const QString &key, const QVariantList &values)
{
    // Only the three file codes are swapped: "tool-library" becomes the text of
    // "update.file.tool_library", while a path or a number goes through unchanged.
    QVariantList shown;
    for (const QVariant &value : values) {
        const QString text = value.toString();
        const bool file = text == QLatin1String("app") || text == QLatin1String("daemon")
                       || text == QLatin1String("tool-library");
        shown << (file ? LanguageManager::text(keyOf(QStringLiteral("update.file."), text)) : value);
    }
    return LanguageManager::text(key, shown);
}

QVariantList variants(const QStringList &values)
{
    return QVariantList(values.begin(), values.end());
}

// The lines of a text as the installer reads them (trimmed, blanks dropped).
QStringList installLines(const QByteArray &bytes)
{
    InstallOutputReader reader;
    return reader.feed(bytes) + reader.finish();
}

} // namespace

UpdateInstaller::Limits UpdateInstaller::Limits::standard()
{
    return {InstallWatchdog::timeoutSeconds, InstallWatchdog::hangLimitSeconds, InstallWatchdog::pollIntervalMs};
}

UpdateInstaller::UpdateInstaller(ProcessRunner &runner, QObject *parent) : QObject(parent), m_runner(runner)
{
    connect(&m_watchdog, &QTimer::timeout, this, &UpdateInstaller::watchdogTick);
    // A text shown is worded again in the new language.
    LanguageManager::follow(this, [this] {
        // Only a state held as a key changes with the language. The signal makes QML read
        // progress() and output() again, which word the key anew; the tool's own words stay as
        // they came.
        if (!m_state.key.isEmpty())
            Q_EMIT stateChanged();
    });
}

QString UpdateInstaller::progress() const
{
    // The key is worded at each read and never stored as text. The test of the kind keeps a
    // failure's key, which lies in the same field, from showing as progress; output() mirrors this
    // for failures.
    return m_state.kind == Kind::Installing && !m_state.key.isEmpty() ? worded(m_state.key, m_state.values)
                                                                       : m_state.progress;
}

QString UpdateInstaller::output() const
{
    return m_state.kind == Kind::Failed && !m_state.key.isEmpty() ? worded(m_state.key, m_state.values)
                                                                   : m_state.output;
}

UpdateInstaller *UpdateInstaller::create(QQmlEngine *engine, QJSEngine *)
{
    return QmlStores::take<UpdateInstaller>(engine);
}

bool UpdateInstaller::isPermsError() const
{
    if (m_state.kind != Kind::Failed)
        return false;
    // A reported code decides alone. The search below serves tools that report none; it reads the
    // raw output, which a failure held as a key leaves empty.
    if (m_failure)
        return m_failure->code == QLatin1String("no-write-access") || m_failure->code == QLatin1String("kept-previous");
    const QString &output = m_state.output;
    return output.contains(QLatin1String("write access")) || output.contains(QLatin1String("chown"))
        || output.contains(QLatin1String("No write"));
}

void UpdateInstaller::setState(const State &state)
{
    // Repeated lines often give an equal state; staying silent then spares QML a needless refresh.
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

void UpdateInstaller::setProgressFraction(std::optional<double> fraction)
{
    if (m_progressFraction == fraction)
        return;
    m_progressFraction = fraction;
    Q_EMIT progressFractionChanged();
}

QString UpdateInstaller::toolPath()
{
    return UpdateMarkerFolder::toolPath();
}

QString UpdateInstaller::installedAppPath()
{
    return LaunchLocationCore::canonicalInstallPath(VorlixIdentity::userHome());
}

QString UpdateInstaller::legacyAppPath()
{
    return LaunchLocationCore::legacyInstallPath(VorlixIdentity::userHome());
}

void UpdateInstaller::askToInstall()
{
    // Asked without a nested event loop: the click that asked has returned
    // by the time the user answers. "Install" goes on as a confirmed install.
    auto *ask = new QMessageBox(QMessageBox::Question, QStringLiteral("Vorlix Desktop"),
                                LanguageManager::text(QStringLiteral("macos.update_installer.install_update")));
    // The box has no parent, so closing it is what frees it.
    ask->setAttribute(Qt::WA_DeleteOnClose);
    ask->setInformativeText(
        LanguageManager::text(QStringLiteral("macos.update_installer.vorlix_will_download_and_install_the_update_the")));
    QPushButton *install = ask->addButton(LanguageManager::text(QStringLiteral("update.install")), QMessageBox::AcceptRole);
    ask->addButton(LanguageManager::text(QStringLiteral("update.later")), QMessageBox::RejectRole);
    ask->setDefaultButton(install);
    ask->setWindowModality(Qt::ApplicationModal);
    QPointer<UpdateInstaller> self(this);
    connect(ask, &QMessageBox::buttonClicked, this, [self, install](QAbstractButton *clicked) {
        // Any other button leaves the state Idle, so the question can be asked again. "Install"
        // goes through all the tests of install() once more, since things may have changed while
        // the box was open.
        if (self && clicked == install)
            self->install(true);
    });
    ask->open();
}

void UpdateInstaller::install(bool skipConfirm)
{
    // Failed and UpToDate refuse too, so a second attempt goes through reset() first.
    if (m_state.kind != Kind::Idle)
        return;
    // Tested before the question, so the user is not asked to confirm an update that may not run.
    if (!DesktopIsolation::permits(DesktopIsolation::HostAction::appUpdateInstall)) {
        setState(State::failedWith(QStringLiteral("update.failure.isolated")));
        return;
    }
    if (!skipConfirm) {
        askToInstall();
        return;
    }
    const QString tool = toolPath();
    const QFileInfo info(tool);
    // Both tests are needed: a directory usually counts as executable as well.
    if (!info.isFile() || !info.isExecutable()) {
        setState(State::failedWith(QStringLiteral("update.failure.tool_missing"), {tool}));
        return;
    }

    // From here on, callbacks of an earlier run no longer match. What is cleared below also
    // decides the outcome in finished(): a failure or stop flag left from the last run would be
    // taken for this one's.
    const uint64_t run = ++m_run;
    m_collectedOutput.clear();
    m_collectedError.clear();
    m_saysUpToDate = false;
    m_stopped = false;
    m_step.reset();
    m_failure.reset();
    setProgressFraction(std::nullopt);
    setState(State::installingStep(QStringLiteral("update.step.starting")));
    // Started before the tool, because runTool runs inside this call up to its first wait. Were
    // the run to end there, a watchdog started afterwards would outlive it.
    startWatchdog();
    runTool(run, tool);
}

QCoro::Task<> UpdateInstaller::runTool(uint64_t run, QString tool)
{
    QPointer<UpdateInstaller> self(this);
    // Owned by both the request and m_stop, so the watchdog can set it from this thread without
    // either side depending on how long the other lives.
    auto stop = std::make_shared<std::atomic_bool>(false);
    m_stop = stop;
    // Stays true until the runner reports the end, even if the state has already moved to
    // PendingRestart; reset() goes by this flag and not by the state.
    m_running = true;

    // Read on the runner's thread; only the latest lines come to this one.
    auto output = std::make_shared<Output>();
    const LatestValueHandOff<Output> progress(this, [this, run](const Output &latest) { showOutput(run, latest); });
    ProcessRequest request;
    request.program = tool;
    request.arguments = {QStringLiteral("update")};
    QProcessEnvironment environment =
        DesktopIsolation::childEnvironment(TerminalEnvironment::sanitized(QProcessEnvironment::systemEnvironment()));
    // The tool installs only a build newer than this one.
    environment.insert(QStringLiteral("VORLIX_APP_BUILD"), QString::number(UpdateChecker::ownBuild()));
    // It installs what the catalogue the app checked offers.
    if (m_catalogue)
        environment.insert(QStringLiteral("VORLIX_UPDATE_CATALOG_URL"), m_catalogue->catalogAddress());
    // Its steps and refusals come as codes too, to be worded in the user's language.
    environment.insert(QString::fromLatin1(InstallReport::environmentVariable), QStringLiteral("1"));
    request.environment = environment.toStringList();
    // The cast drops fractions: a hang limit of 90.5 seconds gives 90 + 60 = 150, still later than
    // the watchdog's own limit.
    request.timeout = std::chrono::seconds(qint64(m_limits.hangSeconds)) + kRunnerMargin;
    request.stop = stop;
    // The reader keeps its state from line to line, so it is shared by all copies of this handler.
    // A blank line yields nothing, and then nothing is published.
    request.onOutputLine = [output, progress, reader = std::make_shared<InstallOutputReader>()](const QByteArray &line) {
        const QStringList lines = reader->feed(line + '\n');
        if (lines.isEmpty())
            return;
        for (const QString &text : lines) {
            // Report lines are kept out of the output lines, so codes never show as the tool's own
            // words. A later step or failure replaces the earlier one.
            if (const std::optional<InstallReport::Line> report = InstallReport::read(text)) {
                using Event = InstallReport::Event;
                if (report->event == Event::Step)
                    output->step = report;
                else if (report->event == Event::Failure)
                    output->failure = report;
                else if (report->event == Event::UpToDate)
                    output->saysUpToDate = true;
                continue;
            }
            output->saysUpToDate = output->saysUpToDate || InstallWatchdog::saysUpToDate(text);
            output->lines << text.left(keptLineLength);
        }
        // Drops from the front: 103 lines lose the first 3 and keep the latest 100.
        if (output->lines.size() > keptLines)
            output->lines.remove(0, output->lines.size() - keptLines);
        // Each publish carries everything kept so far, so an Output that is replaced before it
        // gets shown loses nothing.
        progress.publish(*output);
    };
    auto running = m_runner.start(std::move(request));
    const ProcessResult result = co_await running;
    if (!self)
        co_return;
    // Cleared even when the run is no longer the current one, since reset() refuses as long as it
    // is true.
    m_running = false;
    if (run != m_run)
        co_return;
    if (result.outcome == ProcessResult::Outcome::FailedToStart) {
        stopWatchdog();
        setState(State::failedWith(QStringLiteral("update.failure.tool_start"), {result.errorText}));
        co_return;
    }
    // The last published Output may not have arrived yet, and finished() judges by these fields,
    // so they are brought up to date first.
    showOutput(run, *output);
    // A tool that did not exit by itself gets -1, so it cannot pass for a success with status 0.
    const int status = result.outcome == ProcessResult::Outcome::Exited ? result.exitCode : -1;
    finished(run, status, installLines(result.standardError));
}

void UpdateInstaller::showOutput(uint64_t run, const Output &output)
{
    if (run != m_run
        || (output.lines == m_collectedOutput && output.step == m_step && output.failure == m_failure))
        return;
    m_collectedOutput = output.lines;
    m_saysUpToDate = output.saysUpToDate;
    m_step = output.step;
    m_failure = output.failure;
    // The watchdog may have shown PendingRestart already. Late output is still recorded for
    // finished(), but does not pull the display back to Installing.
    if (m_state.kind != Kind::Installing)
        return;
    // Once a step has been reported, plain lines no longer change the progress text. Without
    // reports, the last line is both the text and the source of the percentage.
    if (m_step) {
        setState(State::installingStep(keyOf(QStringLiteral("update.step."), m_step->code), variants(m_step->values)));
        setProgressFraction(m_step->fraction);
    } else if (!m_collectedOutput.isEmpty()) {
        setState(State::installing(m_collectedOutput.constLast()));
        setProgressFraction(InstallProgress::parsePercent(m_collectedOutput.constLast()));
    }
}

void UpdateInstaller::finished(uint64_t run, int status, const QStringList &errors)
{
    if (run != m_run)
        return;
    // Keeps the tail: of 130 lines the first 30 go, while 40 lines give max(0, -60) = 0 and all
    // stay.
    m_collectedError = errors.mid(std::max<qsizetype>(0, errors.size() - keptLines));
    stopWatchdog();
    // Comes before the exit status: the stop was ours, and the status it leads to would otherwise
    // read as a failure of the tool's own.
    if (m_stopped) {
        setState(State::failedWith(QStringLiteral("update.installer_hung")));
        return;
    }
    const QString output = m_collectedOutput.join(QLatin1Char('\n'));
    // "Up to date" was looked for in every line as it came: only the last lines are kept.
    const InstallExitVerdict verdict = status == 0 && m_saysUpToDate
                                           ? InstallExitVerdict::upToDate
                                           : InstallWatchdog::onExit(status, output, PendingRestartMarker::exists());
    switch (verdict) {
    case InstallExitVerdict::upToDate: setState(State::upToDate()); return;
    case InstallExitVerdict::pendingRestart: setState(State::pendingRestart()); return;
    case InstallExitVerdict::noMarker:
        setState(State::failedWith(QStringLiteral("update.finished_without_marker")));
        return;
    case InstallExitVerdict::failed: break;
    }
    // The most exact reason wins: a reported code, then standard error followed by standard
    // output, and for a silent tool the bare status. Exiting with 3 and no text gives
    // "update.failure.exit" with "3".
    if (m_failure) {
        setState(State::failedWith(keyOf(QStringLiteral("update.failure."), m_failure->code), variants(m_failure->values)));
        return;
    }
    QStringList parts;
    const QString error = m_collectedError.join(QLatin1Char('\n'));
    if (!error.isEmpty())
        parts << error;
    if (!output.isEmpty())
        parts << output;
    if (parts.isEmpty())
        setState(State::failedWith(QStringLiteral("update.failure.exit"), {QString::number(status)}));
    else
        setState(State::failed(parts.join(QLatin1Char('\n'))));
}

void UpdateInstaller::startWatchdog()
{
    // The clock starts anew with each run; both the usual time and the hang limit count from here.
    m_started.start();
    m_watchdog.start(m_limits.pollMs);
    // The first look comes as soon as the event loop is free.
    QTimer::singleShot(0, this, [this, run = m_run] {
        // Both tests matter: reset() changes the number, while a run that simply finished keeps it
        // and only stops the timer.
        if (run == m_run && m_watchdog.isActive())
            watchdogTick();
    });
}

void UpdateInstaller::stopWatchdog()
{
    m_watchdog.stop();
}

void UpdateInstaller::watchdogTick()
{
    // Milliseconds to the seconds the limits use: 12500 becomes 12.5.
    const double elapsed = double(m_started.elapsed()) / 1000.0;
    switch (InstallWatchdog::whileRunning(PendingRestartMarker::exists(), elapsed, m_limits.usualSeconds,
                                          m_limits.hangSeconds)) {
    case InstallWatchdogVerdict::keepWaiting: return;
    case InstallWatchdogVerdict::pendingRestart:
        // The marker is enough for this verdict while the tool still runs. The tool is not
        // stopped: finished() settles the state when it exits, and until then only the runner's
        // own timeout bounds it.
        stopWatchdog();
        if (m_state.kind == Kind::Installing)
            setState(State::pendingRestart());
        return;
    case InstallWatchdogVerdict::stillInstalling:
        if (m_state.kind == Kind::Installing && m_state.progress == QLatin1String("starting…"))
            setState(State::installing(LanguageManager::text(QStringLiteral("update.still_installing"))));
        return;
    case InstallWatchdogVerdict::hung:
        stopWatchdog();
        // Only asks the runner to stop. The state stays Installing until the tool has really ended
        // and finished() finds m_stopped, so no new run can start beside one that is still closing
        // down.
        if (m_running && m_stop) {
            m_stopped = true;
            m_stop->store(true);
        }
        return;
    }
}

void UpdateInstaller::reset()
{
    // One installation at a time: a run still going is never forgotten, or
    // the next install would start a second tool beside it.
    if (m_running)
        return;
    // Output handed over by the ended run may still be queued; under the old number it would fill
    // the cleared fields again.
    ++m_run;
    stopWatchdog();
    m_collectedOutput.clear();
    m_collectedError.clear();
    m_step.reset();
    m_failure.reset();
    setState(State::idle());
    setProgressFraction(std::nullopt);
}

void UpdateInstaller::restartToFinishUpdate()
{
    relaunchVerified();
}

QCoro::Task<> UpdateInstaller::relaunchVerified()
{
    // The signature check can take a while; a second request during it does nothing, so two
    // starters do not wait side by side.
    if (m_relaunching)
        co_return;
    const std::optional<QString> target = LaunchLocationCore::updateRelaunchTarget(
        installedAppPath(), legacyAppPath(), [](const QString &path) { return QFileInfo::exists(path); });
    if (!target) {
        // Reached when neither path exists; the message names the current one, not the older name.
        setState(State::failedWith(QStringLiteral("update.failure.app_missing"), {installedAppPath()}));
        co_return;
    }
    // Only a release build runs: its signature is checked off the GUI thread
    // (the copy may be large), and a copy that fails it is never started.
    m_relaunching = true;
    QPointer<UpdateInstaller> self(this);
    const QString path = *target;
    const bool trusted = co_await QtConcurrent::run([path] { return DaemonProvision::hasTrustedReleaseSignature(path); });
    if (!self)
        co_return;
    m_relaunching = false;
    if (!trusted) {
        setState(State::failedWith(QStringLiteral("update.relaunch_untrusted"), {path}));
        co_return;
    }
    // The path is an argument of the script, never part of its text. The
    // wait is bounded: a process still alive after a minute is left alone.
    static const QString script = QStringLiteral(
        "i=0; while kill -0 \"$1\" 2>/dev/null; do "
        "i=$((i+1)); if [ \"$i\" -gt 600 ]; then exit 1; fi; sleep 0.1; done; exec \"$2\"");
    ProcessRequest starter;
    starter.program = QStringLiteral("/bin/sh");
    // After "-c" and the script, the next argument becomes $0. The name fills that place, so that
    // the process id is $1 and the path $2; without it both would shift by one.
    starter.arguments = {QStringLiteral("-c"), script, QStringLiteral("vorlix-relaunch"),
                         QString::number(QCoreApplication::applicationPid()), path};
    // Detached, since the script has to outlive this process. An empty text means it started.
    if (const QString error = m_runner.startDetached(starter); !error.isEmpty()) {
        setState(State::failedWith(QStringLiteral("update.failure.restart"), {error}));
        co_return;
    }
    // Comes last, so the app is asked to quit only once the starter is waiting; after a failure it
    // stays open and shows the reason.
    Q_EMIT quitForRelaunch();
}
