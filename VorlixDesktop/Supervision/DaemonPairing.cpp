/*
 * Pairs the daemon with a relay by running the daemon's tool, and switches the daemon to a custom
 * relay. A typed code and a QR token both go through runPairingCommand, which provisions first and
 * then runs the tool on its worker pool; exit code 0 leads to afterSuccessfulPairing. A relay
 * change is checked, written to the daemon's ".env", applied to the app's settings and followed by
 * a timed daemon restart. The coroutines hold a QPointer to the object and test it after each wait
 * before touching members, because the object may be destroyed meanwhile. Failures reach the user
 * through errorRaised.
 */
#include "DaemonPairing.h"

#include "DaemonProvisioning.h"
#include "DaemonStatusCycle.h"
#include "DaemonTool.h"
#include "DeviceSelfVouch.h"
#include "RelayHealth.h"

#include <Foundation/LanguageManager.h>
#include <Account/AccountBuildSettings.h>
#include <Account/RelayEndpoint.h>
#include <Account/RelaySettings.h>
#include <Foundation/HorizontalTrim.h>

#include <QCoroFuture>
#include <QFuture>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Secrets reach the tool through its environment, never its command line.
constexpr char pairingCodeVariable[] = "VORLIX_PAIRING_CODE";
constexpr char daemonTokenVariable[] = "VORLIX_DAEMON_TOKEN";
// The longest piece of tool output quoted in an error, in QString characters. It is applied after
// redaction: a cut made earlier could leave half a secret that no longer matches.
constexpr qsizetype alertOutputLimit = 400;


} // namespace

DaemonPairing::DaemonPairing(DaemonTool &tool, DaemonProvisioning &provisioning, DaemonStatusCycle &status,
                             RelaySettings &relaySettings, RelayHealth &relayHealth, QObject *parent)
    : QObject(parent), m_tool(tool), m_provisioning(provisioning), m_status(status), m_relaySettings(relaySettings),
      m_relayHealth(relayHealth)
{
}

DaemonPairing::~DaemonPairing()
{
    // A vouching coroutine outlives this object, so it is told to stop here; when it resumes, its
    // QPointer is null and it emits nothing.
    m_vouching.cancel();
}

QString DaemonPairing::normalizedPairingCode(const QString &typed)
{
    // Inner spaces go too, so a code typed in groups works: " ab12 cd34 " becomes "AB12CD34".
    QString code = trimmedSpacesAndTabs(typed);
    code.remove(QLatin1Char(' '));
    return code.toUpper();
}

// Works in three passes: the known secrets word for word, then values assigned to upper-case
// names, then bearer values. The later passes catch secrets the caller did not know of.
QString DaemonPairing::redactSecrets(QString text, const QStringList &secrets)
{
    static const QLatin1String mark("[redacted]");
    for (const QString &secret : secrets) {
        // Very short secrets are skipped, since replacing them would blot out ordinary text. This
        // also covers the empty string pairWithToken passes when there is no local token: an empty
        // search text matches at every position.
        if (secret.size() >= 4)
            text.replace(secret, mark);
    }
    // Group 1 keeps the name and the separator, so the reader still sees which value was hidden:
    // DAEMON_TOKEN="abc" becomes DAEMON_TOKEN=[redacted], with the quotes gone.
    static const QRegularExpression assignments(
        QStringLiteral("\\b([A-Z_]*(?:TOKEN|SECRET|PASSWORD|CODE)[A-Z_]*\\s*[=:]\\s*)\"?[^\\s\"]+\"?"));
    text.replace(assignments, QStringLiteral("\\1[redacted]"));
    static const QRegularExpression bearer(QStringLiteral("\\b(Bearer\\s+)\\S+"),
                                           QRegularExpression::CaseInsensitiveOption);
    text.replace(bearer, QStringLiteral("\\1[redacted]"));
    return text;
}

QString DaemonPairing::pairingFailureDetail(const DaemonCommandResult &result)
{
    const QString exit = QString::number(result.exitCode);
    // -1 is also the exit code a DaemonCommandResult starts with. For both codes the output is
    // ignored and only the code is reported.
    if (result.exitCode == -1 || result.exitCode == 137)
        return LanguageManager::text(QStringLiteral("pairing.detail.killed"), {exit});
    QStringList parts;
    // Standard output comes before standard error, and a blank stream leaves no empty line: "a\n"
    // and " b " join to "a" and "b" on two lines.
    for (const QString &part : {result.standardOutput.trimmed(), result.standardError.trimmed()}) {
        if (!part.isEmpty())
            parts << part;
    }
    const QString joined = parts.join(QLatin1Char('\n'));
    if (joined.isEmpty())
        return LanguageManager::text(QStringLiteral("pairing.detail.no_output"), {exit});
    return LanguageManager::text(QStringLiteral("pairing.detail.output"), {exit, joined.left(alertOutputLimit)});
}

void DaemonPairing::showPairDialog()
{
    Q_EMIT pairDialogRequested();
}

void DaemonPairing::submitPairCode(const QString &typed)
{
    const QString code = normalizedPairingCode(typed);
    if (code.isEmpty())
        return;
    // The task is dropped on purpose: the coroutine runs on by itself and reports through signals.
    // It takes the code by value, so the local may go away.
    pairWithToken(code, true, true);
}

// The shared path of both kinds of pairing. An empty result means the tool gave no exit code to
// judge, and any error was already raised here, so callers just stop; a non-zero exit code is
// returned for them to explain.
QCoro::Task<std::optional<DaemonCommandResult>> DaemonPairing::runPairingCommand(QStringList arguments,
                                                                               QString secretVariable,
                                                                               QString secret, bool showErrors)
{
    QPointer<DaemonPairing> self(this);
    auto provisioning = m_provisioning.provisionIfNeeded();
    const bool usable = co_await std::move(provisioning);
    if (!self)
        co_return std::nullopt;
    if (!usable) {
        if (showErrors)
            Q_EMIT self->errorRaised(LanguageManager::text(QStringLiteral("pairing.error.daemon_missing")));
        co_return std::nullopt;
    }
    const QString bin = DaemonTool::binaryPath();
    DaemonTool::stripQuarantineFile(bin);
    // The endpoint is read after the wait for provisioning, so a relay changed in the meantime is
    // the one the daemon pairs with.
    arguments << QStringLiteral("--relay-url") << m_relaySettings.endpoint().baseURLString()
              << QStringLiteral("--force");
    // The worker gets the tool's pointer and copies of the arguments, never this object, which may
    // be destroyed while the tool still runs.
    DaemonTool *tool = &m_tool;
    auto running = QtConcurrent::run(&tool->workPool(), [tool, arguments, secretVariable, secret] {
        return tool->commandWithSecret(arguments, secretVariable, secret);
    });
    const DaemonCommandResult result = co_await running;
    if (!self)
        co_return std::nullopt;
    if (result.launchError) {
        if (showErrors)
            Q_EMIT self->errorRaised(
                LanguageManager::text(QStringLiteral("pairing.error.launch"), {*result.launchError, bin}));
        co_return std::nullopt;
    }
    co_return result;
}

// Returns true only for exit code 0. With showErrors off a failure is silent and the result is the
// caller's only sign of it.
QCoro::Task<bool> DaemonPairing::pairWithToken(QString code, bool showErrors, bool showChecklist)
{
    QPointer<DaemonPairing> self(this);
    auto running = runPairingCommand({QStringLiteral("daemon"), QStringLiteral("pair")},
                                     QString::fromLatin1(pairingCodeVariable), code, showErrors);
    std::optional<DaemonCommandResult> result = co_await std::move(running);
    if (!self || !result)
        co_return false;
    if (result->exitCode == 0) {
        self->afterSuccessfulPairing(showChecklist);
        co_return true;
    }
    if (showErrors) {
        // The local daemon token is hidden as well as the code, since the tool may print either.
        // Both streams are redacted before pairingFailureDetail joins and shortens them.
        const QStringList secrets{code, DaemonTool::localDaemonToken().value_or(QString())};
        result->standardOutput = redactSecrets(result->standardOutput, secrets);
        result->standardError = redactSecrets(result->standardError, secrets);
        Q_EMIT self->errorRaised(
            LanguageManager::text(QStringLiteral("pairing.error.failed"), {pairingFailureDetail(*result)}));
    }
    co_return false;
}

// Differs from pairWithToken in that errors and the checklist are always shown, and that only
// standard error is quoted on failure.
QCoro::Task<bool> DaemonPairing::completeQRPairing(QString daemonToken)
{
    QPointer<DaemonPairing> self(this);
    auto running = runPairingCommand({QStringLiteral("daemon"), QStringLiteral("apply-qr-token")},
                                     QString::fromLatin1(daemonTokenVariable), daemonToken, true);
    const std::optional<DaemonCommandResult> result = co_await std::move(running);
    if (!self || !result)
        co_return false;
    if (result->exitCode == 0) {
        self->afterSuccessfulPairing(true);
        co_return true;
    }
    const QString output = redactSecrets(result->standardError, {daemonToken});
    Q_EMIT self->errorRaised(LanguageManager::text(QStringLiteral("pairing.error.qr_apply"),
                                                   {QString::number(result->exitCode), output.left(alertOutputLimit)}));
    co_return false;
}

void DaemonPairing::pollAfter(double seconds)
{
    // The timer takes whole milliseconds, so 2.0 becomes 2000. With this object as its context,
    // the timer never fires after the object is destroyed.
    QTimer::singleShot(int(seconds * 1000), this, [this] { m_status.poll(); });
}

// The service installation and the later poll follow every successful pairing. Without the
// checklist nothing more happens: no activation, no signal and no vouching of the device.
void DaemonPairing::afterSuccessfulPairing(bool showChecklist)
{
    m_tool.spawn({QStringLiteral("daemon"), QStringLiteral("install-service")});
    pollAfter(2.0);
    if (!showChecklist)
        return;
    Q_EMIT activationRequested();
    Q_EMIT pairedWithChecklist();
    // The setter is silent when the checklist is already showing, so a repeated pairing is
    // announced by pairedWithChecklist alone.
    setShouldShowPairChecklist(true);
    vouchAfterLocalPairing();
}

QCoro::Task<> DaemonPairing::vouchAfterLocalPairing()
{
    QPointer<DaemonPairing> self(this);
    // The old token is cancelled before a new one takes its place; in the other order the fresh
    // token would be cancelled and the earlier vouching would go on.
    m_vouching.cancel();
    m_vouching = CancellationToken();
    // The relay is the one current when the pairing finished.
    auto vouching = DeviceSelfVouch::afterLocalPairing(m_relaySettings.endpoint().baseURL(), m_vouching);
    co_await std::move(vouching);
    if (self)
        Q_EMIT self->localDaemonPaired();
}

void DaemonPairing::setShouldShowPairChecklist(bool show)
{
    if (m_shouldShowPairChecklist == show)
        return;
    m_shouldShowPairChecklist = show;
    Q_EMIT shouldShowPairChecklistChanged();
}

QUrl DaemonPairing::quickstartURL() const
{
    // The empty check matters because contains() is true for an empty text, which would send
    // everyone to the China site when no China host is set.
    const QString chinaHost = RelayEndpoint::hostOf(AccountBuildSettings::relayChinaBase());
    const bool china = !chinaHost.isEmpty()
        && m_relaySettings.endpoint().baseURLString().contains(chinaHost, Qt::CaseInsensitive);
    const QString site = china ? AccountBuildSettings::websiteChinaBase() : AccountBuildSettings::websiteGlobalBase();
    return QUrl(site + QStringLiteral("/quickstart"));
}

void DaemonPairing::showCustomURLDialog()
{
    const RelayEndpoint &endpoint = m_relaySettings.endpoint();
    Q_EMIT customURLDialogRequested(endpoint.isCustom() ? endpoint.customText() : QString());
}

void DaemonPairing::submitCustomRelay(const QString &typed)
{
    QString url = trimmedSpacesAndTabs(typed);
    if (url.isEmpty())
        return;
    if (!url.startsWith(QLatin1String("https://")) && !url.startsWith(QLatin1String("http://")))
        url.prepend(QLatin1String("https://"));
    applyCustomRelay(url);
}

void DaemonPairing::resetRelayToAutomatic()
{
    resetRelayToAutomaticAsync();
}

QCoro::Task<> DaemonPairing::resetRelayToAutomaticAsync()
{
    QPointer<DaemonPairing> self(this);
    auto clearing = m_relaySettings.clearCustomAndReselect();
    co_await std::move(clearing);
    if (!self)
        co_return;
    // The old latency belongs to the relay just left, so it is cleared before the new relay is
    // measured.
    self->m_relayHealth.resetLatency();
    auto probing = self->m_relayHealth.checkLatency();
    co_await std::move(probing);
}

// Returns true once the relay is applied, without waiting for the restart. From that moment the
// steps are: stop at once, install the service after 1.5 s, poll and measure latency after 3.5 s,
// which gives the daemon 2 s to come up.
bool DaemonPairing::applyCustomRelay(const QString &url)
{
    // The text becomes a line of the daemon's ".env": refused unless it is a
    // usable relay address without control characters.
    if (const auto problem = RelayEndpoint::customBaseProblem(RelayEndpoint::custom(url).baseURLString())) {
        Q_EMIT errorRaised(LanguageManager::text(QStringLiteral("pairing.error.relay_url"), {*problem}));
        return false;
    }
    // The daemon learns the relay from its ".env" first: when that cannot be
    // written, the app and the daemon stay on the relay they share.
    QString writeError;
    if (!RelaySettings::writeDotEnv(RelayEndpoint::custom(url), &writeError)) {
        Q_EMIT errorRaised(LanguageManager::text(QStringLiteral("pairing.error.relay_env_write"),
                                                 {RelaySettings::dotEnvPath(), writeError}));
        return false;
    }
    QString problem;
    if (!m_relaySettings.applyCustomEndpoint(url, &problem)) {
        Q_EMIT errorRaised(LanguageManager::text(QStringLiteral("pairing.error.relay_url"), {problem}));
        return false;
    }
    m_relayHealth.resetLatency();
    // The daemon restarts on the new relay: a stop this app asked for, not a crash.
    m_status.setExpectingStop(true);
    // Must follow setExpectingStop, or a poll could see the daemon down before the stop is known
    // to be wanted.
    m_tool.spawn({QStringLiteral("daemon"), QStringLiteral("stop")});
    QTimer::singleShot(1500, this, [this] { m_tool.spawn({QStringLiteral("daemon"), QStringLiteral("install-service")}); });
    QTimer::singleShot(3500, this, [this] {
        // The poll may finish after this object is gone, so its callback checks a guarded pointer
        // instead of capturing this.
        QPointer<DaemonPairing> self(this);
        m_status.poll([self] {
            // Whether or not a poll saw the daemon down, the restart is over.
            if (self)
                self->m_status.setExpectingStop(false);
        });
        m_relayHealth.checkLatency();
    });
    return true;
}
