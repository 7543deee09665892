/*
 * Registers this machine with the relay under the signed-in account, checks a daemon credential
 * that already exists, and replaces an older machine when the relay demands it. The automatic
 * paths and retry() meet in start(), which takes the shared latch and runs registerMac(); a
 * replaceNeeded outcome opens the way to replaceMac(). Two flags allow one probe and one automatic
 * registration until rearm(). The relay calls run in coroutines that can outlast this object, so
 * each checks a QPointer after such a wait before it changes the state.
 */
#include "AccountRegistration.h"

#include "DaemonPairing.h"
#include "DaemonTool.h"
#include "ProvisionLog.h"
#include "ProvisionLogging.h"
#include "RelayHealth.h"

#include <Account/AccountSession.h>
#include <Account/LocalMachineIdentity.h>
#include <Account/RelaySettings.h>
#include <DeviceApprovalCore/RelayErrorExplainer.h>
#include <Foundation/LanguageManager.h>
#include <DaemonProvisionCore/RegistrationLatch.h>
#include <Foundation/MacMachineIdentity.h>
#include <PairFlowCore/AccountRegistrationPolicy.h>
#include <RelayClientCore/RelayClient.h>
#include <RelayClientCore/RelayDaemonIdentity.h>
#include <RelayClientCore/RelayError.h>
#include <RelayClientCore/RelayMacReplacementRequired.h>
#include <RelayClientCore/RelayPairInit.h>

#include <QPointer>

#include <algorithm>

namespace {

QString unidentifiedMacText()
{
    return LanguageManager::text(QStringLiteral("registration.error.unidentified"));
}

QString foreignAccountText()
{
    return LanguageManager::text(QStringLiteral("registration.error.foreign_account"));
}

// The daemon's own relay credential; an empty value counts as none.
std::optional<QString> daemonCredential()
{
    std::optional<QString> token = DaemonTool::localDaemonToken();
    if (token && token->isEmpty())
        return std::nullopt;
    return token;
}

// Releases the registration latch when the registration task ends, whichever way.
struct LatchRelease {
    ~LatchRelease() { RegistrationLatch::shared().end(); }
};

} // namespace

AccountRegistration::AccountRegistration(DaemonPairing &pairing, RelayHealth &relayHealth,
                                         RelaySettings &relaySettings, AccountSession &session, QObject *parent)
    : QObject(parent), m_pairing(pairing), m_relayHealth(relayHealth), m_relaySettings(relaySettings),
      m_session(session)
{
}

AccountRegistration::~AccountRegistration() = default;

void AccountRegistration::setState(const AccountRegistrationState &state)
{
    // An equal state is not signalled again, so a second failure with the same text gives a signal
    // only because registering came in between.
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

void AccountRegistration::setReplacementError(const std::optional<QString> &error)
{
    if (m_macReplacementError == error)
        return;
    m_macReplacementError = error;
    Q_EMIT macReplacementErrorChanged();
}

void AccountRegistration::setReplacementInFlight(bool inFlight)
{
    if (m_macReplacementInFlight == inFlight)
        return;
    m_macReplacementInFlight = inFlight;
    Q_EMIT macReplacementInFlightChanged();
}

void AccountRegistration::rearm()
{
    // Allows one more probe and one more automatic registration. The state is left as it is, and
    // nothing starts until a caller asks.
    m_registrationAttempted = false;
    m_probeAttempted = false;
}

QString AccountRegistration::failureMessage(const RelayError &error)
{
    // Goes from the specific to the general: two exact relay codes with texts of their own, then
    // whatever RelayErrorExplainer knows, and last a generic text. That one gets the status and
    // the raw message, so a 500 passes "500" as its first argument.
    if (error.message() == QLatin1String("machine_registered_to_another_account"))
        return foreignAccountText();
    if (error.message() == QLatin1String("recent_authentication_required"))
        return LanguageManager::text(QStringLiteral("registration.error.recent_authentication"));
    if (const auto explanation = RelayErrorExplainer::explain(error.message(), false))
        return RelayErrorExplainer::fill(LanguageManager::text(explanation->messageKey), explanation->arguments);
    return LanguageManager::text(QStringLiteral("registration.error.http"),
                                 {QString::number(error.status()), error.message()});
}

void AccountRegistration::start()
{
    setState(AccountRegistrationState::registering());
    // A registration under way settles the state itself.
    if (!RegistrationLatch::shared().begin())
        return;
    ProvisionLog::persistDiagnostic(QStringLiteral("event=accountRegistrationStarted"));
    registerMac();
}

QCoro::Task<> AccountRegistration::registerMac()
{
    // Takes over the latch that start() acquired. It stands before the first wait, so every way
    // out of the coroutine releases the latch. Calling registerMac() without a successful begin()
    // would release a latch someone else holds.
    LatchRelease release;
    // Becomes null if the object is deleted during a wait, when `this` may no longer be used.
    QPointer<AccountRegistration> self(this);
    auto identifying = MacMachineIdentity::current();
    const std::optional<QString> machineUUID = co_await std::move(identifying);
    if (!self)
        co_return;
    if (!machineUUID) {
        self->setState(AccountRegistrationState::failed(unidentifiedMacText()));
        co_return;
    }

    const std::shared_ptr<const RelayClient> client = self->m_relayHealth.accountClient();
    std::optional<RelayPairInit> init;
    AccountRegistrationState refused;
    // Stays true unless the relay answers without an exception, so a catch branch only has to fill
    // `refused`. The state is not set in those branches because the object may have gone during
    // the wait.
    bool wasRefused = true;
    try {
        auto asking = client->pairInit(*machineUUID);
        init = co_await std::move(asking);
        wasRefused = false;
    } catch (const RelayMacReplacementRequired &required) {
        ProvisionLog::persistDiagnostic(QStringLiteral("event=accountRegistrationNeedsReplacement candidates=%1")
                                             .arg(required.candidates().size()));
        refused = AccountRegistrationState::replaceNeeded(required.candidates());
    } catch (const RelayError &error) {
        ProvisionLog::persistDiagnostic(QStringLiteral("event=accountRegistrationFailed status=%1 message=%2")
                                             .arg(error.status())
                                             .arg(error.message()));
        refused = AccountRegistrationState::failed(failureMessage(error));
    } catch (const std::exception &error) {
        const QString description = QString::fromUtf8(error.what());
        ProvisionLog::persistDiagnostic(QStringLiteral("event=accountRegistrationFailed error=") + description);
        refused = AccountRegistrationState::failed(
            LanguageManager::text(QStringLiteral("registration.error.other"), {description}));
    }
    if (!self)
        co_return;
    if (wasRefused || !init) {
        if (refused.kind() == AccountRegistrationState::Kind::replaceNeeded) {
            // A fresh list of candidates must not appear beside the error of an earlier
            // replacement attempt.
            const std::optional<QString> noError;
            self->setReplacementError(noError);
        }
        self->setState(refused);
        co_return;
    }

    auto pairing = self->m_pairing.pairWithToken(init->token, false, false);
    const bool paired = co_await std::move(pairing);
    // Logged before the check on `self`, so the outcome is recorded even when the object has gone;
    // only locals are used here.
    ProvisionLog::persistDiagnostic(QStringLiteral("event=accountRegistrationFinished paired=")
                                     + (paired ? QStringLiteral("true") : QStringLiteral("false")));
    if (!self)
        co_return;
    if (!paired) {
        // Replaces only the registering state, so a state set by other code while the pairing ran
        // is kept.
        if (self->m_state.kind() == AccountRegistrationState::Kind::registering)
            self->setState(AccountRegistrationState::failed(
                              LanguageManager::text(QStringLiteral("registration.error.not_saved"))));
        co_return;
    }
    // Set before the signal, so that a slot on registered() already reads the active state.
    self->setState(AccountRegistrationState::active());
    Q_EMIT self->registered();
    // The latch is still held here, because `release` lives until the coroutine ends: retry() and
    // probeExistingIfNeeded() do nothing until this wait is over.
    auto vouching = self->m_pairing.vouchAfterLocalPairing();
    co_await std::move(vouching);
}

void AccountRegistration::probeExistingIfNeeded()
{
    if (!m_session.isSignedIn() || m_probeAttempted
        || RegistrationLatch::shared().isInFlight())
        return;
    // Set before the credential is looked up, so a missing credential uses up the attempt as well,
    // and repeated calls do nothing until rearm().
    m_probeAttempted = true;
    const std::optional<QString> token = daemonCredential();
    if (!token) {
        setState(AccountRegistrationState::failed(
            LanguageManager::text(QStringLiteral("registration.error.credential_missing"))));
        return;
    }
    probe(*token);
}

// Asks the relay whom the daemon's credential belongs to and turns the answer into a probe result.
// The token is taken by value because the coroutine keeps using it after the caller's own copy has
// gone.
QCoro::Task<> AccountRegistration::probe(QString daemonToken)
{
    QPointer<AccountRegistration> self(this);
    const RelayClient client(m_relaySettings.endpoint().baseURL(),
                             RelayClient::Credential::withToken(daemonToken));
    std::optional<RelayDaemonIdentity> identity;
    std::optional<int> refusedStatus;
    QString description;
    try {
        auto asking = client.daemonIdentity();
        identity = co_await std::move(asking);
    } catch (const RelayError &error) {
        refusedStatus = error.status();
        description = error.message();
    } catch (const std::exception &error) {
        description = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    if (identity) {
        const std::optional<int64_t> accountID = m_session.accountID();
        // Revoked is tested first and wins over a foreign account. With account 7 signed in and a
        // daemon of user 9 the result is foreignAccount; when the session has no account id there
        // is nothing to compare, and the credential counts as active.
        AccountRegistrationProbe probe = AccountRegistrationProbe::active;
        if (identity->revoked)
            probe = AccountRegistrationProbe::revoked;
        else if (accountID && *accountID != identity->userID)
            probe = AccountRegistrationProbe::foreignAccount;
        self->applyProbe(probe);
    } else if (refusedStatus == 401) {
        self->applyProbe(AccountRegistrationProbe::revoked);
    } else if (self->m_state.kind() != AccountRegistrationState::Kind::registering) {
        self->setState(AccountRegistrationState::failed(
                          LanguageManager::text(QStringLiteral("registration.error.unverified"), {description})));
    }
}

void AccountRegistration::applyProbe(AccountRegistrationProbe probe)
{
    // A registration that began while the probe was waiting decides the state; the older answer is
    // dropped.
    if (m_state.kind() == AccountRegistrationState::Kind::registering)
        return;
    const AccountSession &session = m_session;
    // The literal true says that a credential exists, since a probe cannot run without one. The
    // literal false says that no registration is in flight, the registering state having returned
    // above.
    switch (AccountRegistrationPolicy::decide(session.isSignedIn(), true, probe, session.firstMacBootstrapOffered(),
                                              false)) {
    case AccountRegistrationDecision::wait:
    case AccountRegistrationDecision::surfaceFailure:
        return;
    case AccountRegistrationDecision::preserveActive:
        setState(AccountRegistrationState::active());
        return;
    case AccountRegistrationDecision::preserveRevoked:
        setState(AccountRegistrationState::revoked());
        return;
    case AccountRegistrationDecision::surfaceForeignAccount:
        setState(AccountRegistrationState::failed(foreignAccountText()));
        return;
    case AccountRegistrationDecision::autoRegister:
        // One automatic registration is allowed until rearm(). If the credential is refused again
        // after that, the state settles on revoked instead of registering in a loop.
        if (m_registrationAttempted) {
            setState(AccountRegistrationState::revoked());
            return;
        }
        qCInfo(lcDaemonProvision, "account registration: the local daemon credential is dead and the relay offers "
                                  "first-Mac bootstrap; registering this Mac");
        m_registrationAttempted = true;
        start();
        return;
    }
}

void AccountRegistration::autoRegisterIfNeeded()
{
    // Decides without asking the relay: the probe result goes in as unknown and the bootstrap
    // offer as false, which leaves the sign-in, the presence of a credential and the latch. An
    // empty token counts as no credential.
    const AccountRegistrationDecision decision = AccountRegistrationPolicy::decide(
        m_session.isSignedIn(), daemonCredential().has_value(), AccountRegistrationProbe::unknown, false,
        RegistrationLatch::shared().isInFlight());
    if (decision != AccountRegistrationDecision::autoRegister || m_registrationAttempted)
        return;
    m_registrationAttempted = true;
    start();
}

void AccountRegistration::retry()
{
    if (!m_session.isSignedIn() || RegistrationLatch::shared().isInFlight())
        return;
    m_registrationAttempted = false;
    m_probeAttempted = true;  // no relay check while the retry runs
    setState(AccountRegistrationState::idle());
    // Counts this run as the attempt, so a failure is not followed by an automatic registration
    // until rearm().
    m_registrationAttempted = true;
    start();
}

void AccountRegistration::replaceMac(qint64 oldDaemonID, const QString &password)
{
    // A replacement needs a signed-in account, no other replacement running and a pending list
    // from the relay. The id must also be on that list, so one left over from an earlier list is
    // ignored without an error.
    if (!m_session.isSignedIn() || m_macReplacementInFlight
        || m_state.kind() != AccountRegistrationState::Kind::replaceNeeded)
        return;
    const auto &candidates = m_state.candidates();
    if (std::none_of(candidates.begin(), candidates.end(),
                     [oldDaemonID](const RelayMacRecoveryCandidate &c) { return c.id == oldDaemonID; }))
        return;
    setReplacementError(std::optional<QString>());
    // Set before the task starts, which blocks a second call at once. Each way out of
    // replaceMacTask() that still has the object must clear it, or later replacements would be
    // refused.
    setReplacementInFlight(true);
    replaceMacTask(oldDaemonID, password);
}

// The password is taken by value because it is used after the first wait, when the caller's
// reference may no longer be valid.
QCoro::Task<> AccountRegistration::replaceMacTask(int64_t oldDaemonID, QString password)
{
    QPointer<AccountRegistration> self(this);
    auto identifying = MacMachineIdentity::current();
    const std::optional<QString> machineUUID = co_await std::move(identifying);
    if (!self)
        co_return;
    if (!machineUUID) {
        // Unlike a refusal by the relay, this leaves replaceNeeded, so replaceMac() is ignored
        // until a new registration brings a list again.
        self->setState(AccountRegistrationState::failed(unidentifiedMacText()));
        self->setReplacementInFlight(false);
        co_return;
    }
    const std::shared_ptr<const RelayClient> client = self->m_relayHealth.accountClient();
    std::optional<QString> daemonToken;
    QString failure;
    try {
        auto replacing = client->replaceMac(oldDaemonID, *machineUUID, LocalMachineIdentity::hostName(),
                                            std::optional<QString>(password));
        daemonToken = co_await std::move(replacing);
    } catch (const RelayError &error) {
        failure = failureMessage(error);
    } catch (const std::exception &error) {
        failure = LanguageManager::text(QStringLiteral("registration.error.other"), {QString::fromUtf8(error.what())});
    }
    if (!self)
        co_return;
    if (!daemonToken) {
        // Still replaceNeeded: the user may pick another Mac or password.
        const std::optional<QString> error(failure);
        self->setReplacementError(error);
        self->setReplacementInFlight(false);
        co_return;
    }
    auto completing = self->m_pairing.completeQRPairing(*daemonToken);
    const bool applied = co_await std::move(completing);
    if (!self)
        co_return;
    if (applied) {
        self->setState(AccountRegistrationState::active());
        Q_EMIT self->registered();
    } else {
        // The relay has already accepted the replacement by now, so the state does not stay at
        // replaceNeeded; retry() can start a new registration from here.
        self->setState(AccountRegistrationState::failed(
            LanguageManager::text(QStringLiteral("registration.error.replacement_not_saved"))));
    }
    // Cleared after the state is set, so a slot that hears the replacement end already finds its
    // outcome.
    self->setReplacementInFlight(false);
}
