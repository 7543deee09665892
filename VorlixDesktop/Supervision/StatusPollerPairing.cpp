/*
 * Pairs this computer with an account and switches the relay it talks to, mostly by running the
 * daemon's command-line tool. Both pairing coroutines provision the daemon first, run the tool on
 * a worker thread, and on success meet in afterSuccessfulPairing(), which reinstalls the service
 * and polls. Failures are turned into alert text, with secrets masked before the output is cut
 * short. Relay changes go through RelaySettings and end in a new latency check; a custom address
 * also restarts the daemon.
 */
#include "StatusPoller.h"

#include <Foundation/HorizontalTrim.h>
#include "DeviceSelfVouch.h"

#include <Account/AccountBuildSettings.h>
#include <Account/RelayEndpoint.h>
#include <Account/RelaySettings.h>
#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/TerminalEnvironment.h>
#include <Platform/ProcessRunner.h>
#include <RelayClientCore/RelayClient.h>

#include <QCoroFuture>
#include <QFuture>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

using namespace std::chrono_literals;

namespace {

// Secrets reach the tool through its environment, never its command line.
constexpr char pairingCodeVariable[] = "VORLIX_PAIRING_CODE";
constexpr char daemonTokenVariable[] = "VORLIX_DAEMON_TOKEN";
// Applied after redaction in both pairing paths; cutting first could leave part of a secret that
// no longer matches and so stays visible.
constexpr qsizetype alertOutputLimit = 400;

const QString notInstalledText = QStringLiteral(
    "Daemon binary not found in the app bundle.\n\nPlease reinstall VorlixDesktop.app.");

} // namespace

QString StatusPoller::normalizedPairingCode(const QString &typed)
{
    QString code = trimmedSpacesAndTabs(typed);
    // Inner spaces go as well, so a code typed in groups still matches: "ab 12 cd" becomes
    // "AB12CD".
    code.remove(QLatin1Char(' '));
    return code.toUpper();
}

QString StatusPoller::redactSecrets(QString text, const QStringList &secrets)
{
    static const QLatin1String mark("[redacted]");
    for (const QString &secret : secrets) {
        // Skips empty secrets, such as a missing local token, because replacing an empty string
        // would insert the mark between all characters. Very short ones would blank out unrelated
        // text.
        if (secret.size() >= 4)
            text.replace(secret, mark);
    }
    // Catches values not in the list by the upper-case name before them: RELAY_TOKEN="abc" becomes
    // RELAY_TOKEN=[redacted], with the name kept and the quotes dropped. Lower-case names do not
    // match.
    static const QRegularExpression assignments(
        QStringLiteral("\\b([A-Z_]*(?:TOKEN|SECRET|PASSWORD|CODE)[A-Z_]*\\s*[=:]\\s*)\"?[^\\s\"]+\"?"));
    text.replace(assignments, QStringLiteral("\\1[redacted]"));
    static const QRegularExpression bearer(QStringLiteral("\\b(Bearer\\s+)\\S+"),
                                           QRegularExpression::CaseInsensitiveOption);
    text.replace(bearer, QStringLiteral("\\1[redacted]"));
    return text;
}

QString StatusPoller::pairingFailureDetail(const DaemonCommandResult &result)
{
    const QString exit = QStringLiteral("Exit ") + QString::number(result.exitCode);
    // 137 is 128 + 9, the shell convention for a process ended by SIGKILL; -1 gets the same
    // message. Any output is left out in this case.
    if (result.exitCode == -1 || result.exitCode == 137)
        return exit + QStringLiteral(" — the system killed the process before it finished. Try again.");
    QStringList parts;
    for (const QString &part : {result.standardOutput.trimmed(), result.standardError.trimmed()}) {
        if (!part.isEmpty())
            parts << part;
    }
    const QString joined = parts.join(QLatin1Char('\n'));
    // Both streams are trimmed before this test, so output of nothing but whitespace counts as
    // none.
    if (joined.isEmpty())
        return exit + QStringLiteral(" — no output. The token may have expired; get a fresh one from the iOS app.");
    return exit + QStringLiteral("\n\n") + joined.left(alertOutputLimit);
}

void StatusPoller::showPairDialog()
{
    // The override answers on the spot, and an empty optional submits nothing. Without it a signal
    // asks for the dialog, and submitPairCode() takes the typed text.
    if (m_pairDialogOverride) {
        if (const std::optional<QString> typed = m_pairDialogOverride())
            submitPairCode(*typed);
        return;
    }
    emit pairDialogRequested();
}

void StatusPoller::submitPairCode(const QString &typed)
{
    const QString code = normalizedPairingCode(typed);
    if (code.isEmpty())
        return;
    pairWithToken(code, true, true);
}

// Resolves to true once the tool exits with 0, without waiting for the service install that
// follows. The code is taken by value because the coroutine still needs it after the caller's
// string may be gone. showErrors false keeps failures silent, leaving the result as the sole sign.
QCoro::Task<bool> StatusPoller::pairWithToken(QString code, bool showErrors, bool showChecklist)
{
    QPointer<StatusPoller> self(this);
    auto provisioning = provisionDaemonIfNeeded();
    const bool usable = co_await std::move(provisioning);
    if (!self)
        co_return false;
    if (!usable) {
        if (showErrors)
            self->showError(notInstalledText);
        co_return false;
    }
    const QString bin = daemonBin();
    stripQuarantineFile(bin);
    const QStringList arguments{QStringLiteral("daemon"), QStringLiteral("pair"), QStringLiteral("--relay-url"),
                                RelaySettings::shared().endpoint().baseURLString(), QStringLiteral("--force")};
    // The worker gets copies and calls a static function, so it does not touch the poller, which
    // may be destroyed before the tool exits.
    auto running = QtConcurrent::run([bin, arguments, code] {
        return StatusPoller::runDaemonCommandFull(bin, arguments, QString::fromLatin1(pairingCodeVariable), code);
    });
    DaemonCommandResult result = co_await running;
    if (!self)
        co_return false;
    // A tool that never started has no meaningful exit code, so this is tested first.
    if (result.launchError) {
        if (showErrors)
            self->showError(QStringLiteral("Could not launch daemon binary:\n") + *result.launchError
                            + QStringLiteral("\n\nPath: ") + bin);
        co_return false;
    }
    if (result.exitCode == 0) {
        self->afterSuccessfulPairing(showChecklist);
        co_return true;
    }
    if (showErrors) {
        // The local daemon token is masked along with the typed code, since the tool's output
        // could contain either.
        const QStringList secrets{code, localDaemonToken().value_or(QString())};
        result.standardOutput = redactSecrets(result.standardOutput, secrets);
        result.standardError = redactSecrets(result.standardError, secrets);
        self->showError(QStringLiteral("Pairing failed.\n\n") + pairingFailureDetail(result));
    }
    co_return false;
}

// Applies a token for a pairing that already exists on the account, so a failure here leaves the
// account paired and the message says so. Unlike pairWithToken(), it reports errors and shows the
// checklist unconditionally.
QCoro::Task<bool> StatusPoller::completeQRPairing(QString daemonToken)
{
    QPointer<StatusPoller> self(this);
    auto provisioning = provisionDaemonIfNeeded();
    const bool usable = co_await std::move(provisioning);
    if (!self)
        co_return false;
    if (!usable) {
        self->showError(notInstalledText);
        co_return false;
    }
    const QString bin = daemonBin();
    stripQuarantineFile(bin);
    const QStringList arguments{QStringLiteral("daemon"), QStringLiteral("apply-qr-token"),
                                QStringLiteral("--relay-url"), RelaySettings::shared().endpoint().baseURLString(),
                                QStringLiteral("--force")};
    auto running = QtConcurrent::run([bin, arguments, daemonToken] {
        return StatusPoller::runDaemonCommandFull(bin, arguments, QString::fromLatin1(daemonTokenVariable), daemonToken);
    });
    const DaemonCommandResult result = co_await running;
    if (!self)
        co_return false;
    if (result.launchError) {
        self->showError(QStringLiteral("Could not launch daemon binary:\n") + *result.launchError
                        + QStringLiteral("\n\nPath: ") + bin);
        co_return false;
    }
    if (result.exitCode == 0) {
        self->afterSuccessfulPairing(true);
        co_return true;
    }
    // Standard error alone is shown here, so it is the one stream that needs masking.
    const QString output = redactSecrets(result.standardError, {daemonToken});
    self->showError(QStringLiteral("QR pairing completed on your account, but this Mac couldn't apply it locally."
                                   "\n\nExit ")
                    + QString::number(result.exitCode) + QLatin1Char('\n') + output.left(alertOutputLimit));
    co_return false;
}

void StatusPoller::afterSuccessfulPairing(bool showChecklist)
{
    run({QStringLiteral("daemon"), QStringLiteral("install-service")});
    QPointer<StatusPoller> self(this);
    // Gives the service install two seconds to take effect before its status is read.
    schedule(2.0, [self] {
        if (self)
            self->poll();
    });
    if (!showChecklist)
        return;
    emit activationRequested();
    // Cleared so that an automatic attach can be tried again now that the pairing is new.
    m_autoAttachAttempted = false;
    runPreflightChecks();
    setShouldShowPairChecklist(true);
    DeviceSelfVouch::afterLocalPairing();
}

void StatusPoller::setShouldShowPairChecklist(bool show)
{
    publish(m_shouldShowPairChecklist, show, &StatusPoller::shouldShowPairChecklistChanged);
}

QUrl StatusPoller::quickstartURL() const
{
    const QString chinaHost = RelayEndpoint::hostOf(AccountBuildSettings::relayChinaBase());
    // The empty test is needed because contains() is true for an empty string, which would send
    // every relay to the China site.
    const bool china = !chinaHost.isEmpty()
        && RelaySettings::shared().endpoint().baseURLString().contains(chinaHost, Qt::CaseInsensitive);
    const QString site = china ? AccountBuildSettings::websiteChinaBase() : AccountBuildSettings::websiteGlobalBase();
    return QUrl(site + QStringLiteral("/quickstart"));
}

void StatusPoller::showCustomURLDialog()
{
    const RelayEndpoint &endpoint = RelaySettings::shared().endpoint();
    // An automatic relay leaves the field blank, so its address is not mistaken for one the user
    // typed.
    const QString prefill = endpoint.isCustom() ? endpoint.customText() : QString();
    if (!m_customURLDialogOverride) {
        emit customURLDialogRequested(prefill);
        return;
    }
    const CustomRelayAnswer answer = m_customURLDialogOverride(prefill);
    switch (answer.button) {
    case CustomRelayAnswer::Button::apply:
        submitCustomRelay(answer.text);
        break;
    case CustomRelayAnswer::Button::reset:
        resetRelayToAutomatic();
        break;
    case CustomRelayAnswer::Button::cancel:
        break;
    }
}

void StatusPoller::submitCustomRelay(const QString &typed)
{
    QString url = trimmedSpacesAndTabs(typed);
    if (url.isEmpty())
        return;
    // Text without a scheme gets https, while an explicit http is left as typed.
    if (!url.startsWith(QLatin1String("https://")) && !url.startsWith(QLatin1String("http://")))
        url.prepend(QLatin1String("https://"));
    applyCustomRelay(url);
}

void StatusPoller::resetRelayToAutomatic()
{
    resetRelayToAutomaticAsync();
}

QCoro::Task<> StatusPoller::resetRelayToAutomaticAsync()
{
    QPointer<StatusPoller> self(this);
    // Waits for the new relay to be selected before the latency check, which would otherwise
    // measure the old one. The reset in between drops the old relay's readings.
    auto clearing = RelaySettings::shared().clearCustomAndReselect(RelayClient::sharedSession());
    co_await std::move(clearing);
    if (!self)
        co_return;
    self->m_latencyMonitor->reset();
    auto probing = self->checkLatency();
    co_await std::move(probing);
}

bool StatusPoller::applyCustomRelay(const QString &url)
{
    // The text becomes a line of the daemon's ".env": refused unless it is a
    // usable relay address without control characters.
    QString problem;
    if (!RelaySettings::shared().applyCustomEndpoint(url, &problem)) {
        showError(QStringLiteral("This relay URL can't be used.\n\n") + problem);
        return false;
    }
    // The order matters: the file is written before the daemon stops, so the restarted daemon
    // finds the new address. Stop runs at once, install-service at 1.5 s, and the poll with its
    // latency check at 3.5 s, two seconds after the install.
    RelaySettings::shared().writeDotEnv();
    m_latencyMonitor->reset();
    run({QStringLiteral("daemon"), QStringLiteral("stop")});
    schedule(1.5, [] { run({QStringLiteral("daemon"), QStringLiteral("install-service")}); });
    QPointer<StatusPoller> self(this);
    schedule(3.5, [self] {
        if (!self)
            return;
        self->poll();
        self->checkLatency();
    });
    return true;
}
