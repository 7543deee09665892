#include "UpdateInstaller.h"

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/TerminalEnvironment.h>
#include <DesktopIsolationCore/VorlixIdentity.h>
#include <Foundation/LanguageManager.h>
#include <Foundation/QmlStores.h>
#include <LaunchLocationCore/LaunchLocationCore.h>
#include <UpdateCheckerCore/InstallProgress.h>
#include <UpdateCheckerCore/InstallWatchdog.h>
#include <UpdateCheckerCore/PendingRestartMarker.h>
#include <UpdateCheckerCore/UpdateMarkerFolder.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

UpdateInstaller::Limits UpdateInstaller::Limits::standard()
{
    return {InstallWatchdog::timeoutSeconds, InstallWatchdog::hangLimitSeconds, InstallWatchdog::pollIntervalMs};
}

UpdateInstaller::UpdateInstaller(QObject *parent) : QObject(parent)
{
    connect(&m_watchdog, &QTimer::timeout, this, &UpdateInstaller::watchdogTick);
}

UpdateInstaller::~UpdateInstaller()
{
    // A run still going is left to finish on its own.
    if (m_process) {
        m_process->disconnect(this);
        m_process->setParent(nullptr);
        QObject::connect(m_process, &QProcess::finished, m_process, &QObject::deleteLater);
    }
}

UpdateInstaller *UpdateInstaller::create(QQmlEngine *engine, QJSEngine *)
{
    return QmlStores::take<UpdateInstaller>(engine);
}

bool UpdateInstaller::isPermsError() const
{
    if (m_state.kind != Kind::Failed)
        return false;
    const QString &output = m_state.output;
    return output.contains(QLatin1String("write access")) || output.contains(QLatin1String("chown"))
        || output.contains(QLatin1String("No write"));
}

void UpdateInstaller::setState(const State &state)
{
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
    return VorlixIdentity::userHome() + QStringLiteral("/Applications/VorlixDesktop.AppImage");
}

QString UpdateInstaller::legacyAppPath()
{
    return VorlixIdentity::userHome() + QStringLiteral("/Applications/VorlixStatus.AppImage");
}

void UpdateInstaller::askToInstall()
{
    // Asked without a nested event loop: the click that asked has returned
    // by the time the user answers. "Install" goes on as a confirmed install.
    LanguageManager &language = LanguageManager::shared();
    auto *ask = new QMessageBox(QMessageBox::Question, QStringLiteral("Vorlix Desktop"),
                                language.L(QStringLiteral("macos.update_installer.install_update")));
    ask->setAttribute(Qt::WA_DeleteOnClose);
    ask->setInformativeText(
        language.L(QStringLiteral("macos.update_installer.vorlix_will_download_and_install_the_update_the")));
    QPushButton *install = ask->addButton(language.L(QStringLiteral("update.install")), QMessageBox::AcceptRole);
    ask->addButton(language.L(QStringLiteral("update.later")), QMessageBox::RejectRole);
    ask->setDefaultButton(install);
    ask->setWindowModality(Qt::ApplicationModal);
    QPointer<UpdateInstaller> self(this);
    connect(ask, &QMessageBox::buttonClicked, this, [self, install](QAbstractButton *clicked) {
        if (self && clicked == install)
            self->install(true);
    });
    ask->open();
}

void UpdateInstaller::install(bool skipConfirm)
{
    if (m_state.kind != Kind::Idle)
        return;
    if (!DesktopIsolation::permits(DesktopIsolation::HostAction::appUpdateInstall)) {
        setState(State::failed(QStringLiteral("Updates are disabled: this is an isolated instance.")));
        return;
    }
    if (!skipConfirm) {
        askToInstall();
        return;
    }
    const QString tool = toolPath();
    const QFileInfo info(tool);
    if (!info.isFile() || !info.isExecutable()) {
        setState(State::failed(QStringLiteral("vorlix binary not executable at ") + tool
                               + QStringLiteral("\nReinstall the app to recover.")));
        return;
    }

    const uint64_t run = ++m_run;
    m_collectedOutput.clear();
    m_collectedError.clear();
    m_outReader = {};
    m_errReader = {};
    m_stopped = false;
    setProgressFraction(std::nullopt);
    setState(State::installing(QStringLiteral("starting…")));

    auto *process = new QProcess(this);
    m_process = process;
    process->setProgram(tool);
    process->setArguments({QStringLiteral("update")});
    process->setProcessEnvironment(
        DesktopIsolation::childEnvironment(TerminalEnvironment::sanitized(QProcessEnvironment::systemEnvironment())));
    process->setStandardInputFile(QProcess::nullDevice());
    connect(process, &QProcess::readyReadStandardOutput, this,
            [this, run, process] { readOutput(run, process, QProcess::StandardOutput); });
    connect(process, &QProcess::readyReadStandardError, this,
            [this, run, process] { readOutput(run, process, QProcess::StandardError); });
    connect(process, &QProcess::finished, this,
            [this, run, process](int code, QProcess::ExitStatus status) { finished(run, process, code, status); });
    connect(process, &QProcess::errorOccurred, this, [this, run, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart || run != m_run)
            return;
        stopWatchdog();
        setState(State::failed(QStringLiteral("Failed to launch updater: ") + process->errorString()));
        process->deleteLater();
    });
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    startWatchdog();
    process->start();
}

void UpdateInstaller::readOutput(uint64_t run, QProcess *process, QProcess::ProcessChannel channel)
{
    process->setReadChannel(channel);
    const QByteArray bytes = process->readAll();
    if (run != m_run || bytes.isEmpty())
        return;
    InstallOutputReader &reader = channel == QProcess::StandardOutput ? m_outReader : m_errReader;
    takeLines(reader.feed(bytes), channel);
}

void UpdateInstaller::takeLines(const QStringList &lines, QProcess::ProcessChannel channel)
{
    if (lines.isEmpty())
        return;
    if (channel == QProcess::StandardError) {
        m_collectedError += lines;
        return;
    }
    m_collectedOutput += lines;
    if (m_state.kind == Kind::Installing) {
        setState(State::installing(lines.constLast()));
        setProgressFraction(InstallProgress::parsePercent(lines.constLast()));
    }
}

void UpdateInstaller::finished(uint64_t run, QProcess *process, int exitCode, QProcess::ExitStatus exitStatus)
{
    if (run != m_run)
        return;
    {
        process->setReadChannel(QProcess::StandardOutput);
        takeLines(m_outReader.feed(process->readAll()) + m_outReader.finish(), QProcess::StandardOutput);
        process->setReadChannel(QProcess::StandardError);
        takeLines(m_errReader.feed(process->readAll()) + m_errReader.finish(), QProcess::StandardError);
    }
    stopWatchdog();
    m_process = nullptr;
    if (m_stopped) {
        setState(State::failed(LanguageManager::text(QStringLiteral("update.installer_hung"))));
        return;
    }
    const int status = exitStatus == QProcess::NormalExit ? exitCode : -1;
    const QString output = m_collectedOutput.join(QLatin1Char('\n'));
    switch (InstallWatchdog::onExit(status, output, PendingRestartMarker::exists())) {
    case InstallExitVerdict::upToDate: setState(State::upToDate()); return;
    case InstallExitVerdict::pendingRestart: setState(State::pendingRestart()); return;
    case InstallExitVerdict::noMarker:
        setState(State::failed(LanguageManager::text(QStringLiteral("update.finished_without_marker"))));
        return;
    case InstallExitVerdict::failed: break;
    }
    QStringList parts;
    const QString error = m_collectedError.join(QLatin1Char('\n'));
    if (!error.isEmpty())
        parts << error;
    if (!output.isEmpty())
        parts << output;
    setState(State::failed(parts.isEmpty() ? QStringLiteral("Update failed (exit %1)").arg(status)
                                           : parts.join(QLatin1Char('\n'))));
}

void UpdateInstaller::startWatchdog()
{
    m_started.start();
    m_watchdog.start(m_limits.pollMs);
    // The first look comes as soon as the event loop is free.
    QTimer::singleShot(0, this, [this, run = m_run] {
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
    const double elapsed = double(m_started.elapsed()) / 1000.0;
    switch (InstallWatchdog::whileRunning(PendingRestartMarker::exists(), elapsed, m_limits.usualSeconds,
                                          m_limits.hangSeconds)) {
    case InstallWatchdogVerdict::keepWaiting: return;
    case InstallWatchdogVerdict::pendingRestart:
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
        if (m_process) {
            m_stopped = true;
            m_process->kill();
        }
        return;
    }
}

void UpdateInstaller::reset()
{
    // One installation at a time: a run still going is never forgotten, or
    // the next install would start a second tool beside it.
    if (m_process && m_process->state() != QProcess::NotRunning)
        return;
    ++m_run;
    stopWatchdog();
    m_process = nullptr;
    m_collectedOutput.clear();
    m_collectedError.clear();
    setState(State::idle());
    setProgressFraction(std::nullopt);
}

void UpdateInstaller::restartToFinishUpdate()
{
    const std::optional<QString> target = LaunchLocationCore::updateRelaunchTarget(
        installedAppPath(), legacyAppPath(), [](const QString &path) { return QFileInfo::exists(path); });
    if (!target) {
        setState(State::failed(QStringLiteral("Updated Vorlix app was not found at ") + installedAppPath()
                               + QLatin1Char('.')));
        return;
    }
    // The path is an argument of the script, never part of its text. The
    // wait is bounded: a process still alive after a minute is left alone.
    static const QString script = QStringLiteral(
        "i=0; while kill -0 \"$1\" 2>/dev/null; do "
        "i=$((i+1)); if [ \"$i\" -gt 600 ]; then exit 1; fi; sleep 0.1; done; exec \"$2\"");
    QProcess starter;
    starter.setProgram(QStringLiteral("/bin/sh"));
    starter.setArguments({QStringLiteral("-c"), script, QStringLiteral("vorlix-relaunch"),
                          QString::number(QCoreApplication::applicationPid()), *target});
    starter.setStandardOutputFile(QProcess::nullDevice());
    starter.setStandardErrorFile(QProcess::nullDevice());
    starter.setStandardInputFile(QProcess::nullDevice());
    if (!starter.startDetached()) {
        setState(State::failed(QStringLiteral("Could not restart Vorlix: ") + starter.errorString()));
        return;
    }
    Q_EMIT quitForRelaunch();
}
