/*
 * Links this Mac to the signed-in account at the relay and keeps m_accountRegistrationState in
 * step with the outcome. Registration asks the relay for a pairing token and pairs with it; when
 * another Mac has to give way, it stops at replaceNeeded and the replacement flow takes over. A
 * credential already on this Mac is probed instead, and AccountRegistrationPolicy turns the answer
 * into a state or a new registration. RegistrationLatch admits one registration at a time, and the
 * two attempted flags keep the automatic steps from repeating. Coroutines check a QPointer after a
 * wait before they touch the poller.
 */
#include "StatusPoller.h"

#include "DeviceSelfVouch.h"
#include "ProvisionLogging.h"

#include <Account/AccountSession.h>
#include <Account/LocalMachineNames.h>
#include <Account/RelaySettings.h>
#include <DaemonProvisionCore/RegistrationLatch.h>
#include <Foundation/MacMachineIdentity.h>
#include <PairFlowCore/AccountRegistrationPolicy.h>
#include <RelayClientCore/RelayClient.h>
#include <RelayClientCore/RelayDaemonIdentity.h>
#include <RelayClientCore/RelayError.h>
#include <RelayClientCore/RelayMacReplacementRequired.h>
#include <RelayClientCore/RelayPairInit.h>

#include <algorithm>

namespace {

const QString unidentifiedMacText =
    QStringLiteral("Vorlix couldn't identify this Mac. Restart it and retry registration.");
const QString foreignAccountText = QStringLiteral(
    "This Mac is registered to a different account. Sign in to its original account; it cannot be claimed by this "
    "account.");

// The daemon's own relay credential; an empty value counts as none.
std::optional<QString> daemonCredential()
{
    std::optional<QString> token = StatusPoller::localDaemonToken();
    if (token && token->isEmpty())
        return std::nullopt;
    return token;
}

// Releases the registration latch when the registration task ends, whichever way.
struct LatchRelease {
    // Runs at each co_return and when an exception leaves the coroutine, because the object lives
    // in the coroutine's frame.
    ~LatchRelease() { RegistrationLatch::shared().end(); }
};

} // namespace

// After a successful begin() the latch belongs to registerAccountMac, which gives it back. A
// return added between the two would leave it held and block later registrations.
void StatusPoller::startAccountRegistration()
{
    publish(m_accountRegistrationState, AccountRegistrationState::registering(),
            &StatusPoller::accountRegistrationStateChanged);
    // A registration under way settles the state itself.
    if (!RegistrationLatch::shared().begin())
        return;
    persistDaemonProvisionDiagnostic(QStringLiteral("event=accountRegistrationStarted"));
    // Not awaited: the task goes on by itself and reports through the published state.
    registerAccountMac();
}

QCoro::Task<> StatusPoller::registerAccountMac()
{
    // Has to stay ahead of the first exit, since this flow has no other release of the latch. As
    // the first local it is destroyed last, after the other locals are gone.
    LatchRelease release;
    QPointer<StatusPoller> self(this);
    auto identifying = MacMachineIdentity::current();
    const std::optional<QString> machineUUID = co_await std::move(identifying);
    if (!self)
        co_return;
    if (!machineUUID) {
        self->publish(self->m_accountRegistrationState, AccountRegistrationState::failed(unidentifiedMacText),
                      &StatusPoller::accountRegistrationStateChanged);
        co_return;
    }

    const std::shared_ptr<const RelayClient> client = self->relayAccountClient();
    std::optional<RelayPairInit> init;
    // The catch blocks only store their outcome here. The poller may have been destroyed during
    // the request, so publishing waits for the check after them.
    AccountRegistrationState refused;
    bool wasRefused = true;
    try {
        auto asking = client->pairInit(*machineUUID);
        init = co_await std::move(asking);
        wasRefused = false;
    } catch (const RelayMacReplacementRequired &required) {
        persistDaemonProvisionDiagnostic(QStringLiteral("event=accountRegistrationNeedsReplacement candidates=%1")
                                             .arg(required.candidates().size()));
        refused = AccountRegistrationState::replaceNeeded(required.candidates());
    } catch (const RelayError &error) {
        persistDaemonProvisionDiagnostic(QStringLiteral("event=accountRegistrationFailed status=%1 message=%2")
                                             .arg(error.status())
                                             .arg(error.message()));
        refused = AccountRegistrationState::failed(registrationFailureMessage(error));
    } catch (const std::exception &error) {
        const QString description = QString::fromUtf8(error.what());
        persistDaemonProvisionDiagnostic(QStringLiteral("event=accountRegistrationFailed error=") + description);
        refused = AccountRegistrationState::failed(QStringLiteral("Registration failed: ") + description);
    }
    if (!self)
        co_return;
    if (wasRefused || !init) {
        // Clears the error of an earlier replacement attempt, which would otherwise stand beside
        // the new list of candidates.
        if (refused.kind() == AccountRegistrationState::Kind::replaceNeeded) {
            const std::optional<QString> noError;
            self->publish(self->m_macReplacementError, noError, &StatusPoller::macReplacementErrorChanged);
        }
        self->publish(self->m_accountRegistrationState, refused, &StatusPoller::accountRegistrationStateChanged);
        co_return;
    }

    auto pairing = self->pairWithToken(init->token, false, false);
    const bool paired = co_await std::move(pairing);
    // Written before the poller check, so the outcome reaches the log even when the poller is
    // gone.
    persistDaemonProvisionDiagnostic(QStringLiteral("event=accountRegistrationFinished paired=")
                                     + (paired ? QStringLiteral("true") : QStringLiteral("false")));
    if (!self)
        co_return;
    if (!paired) {
        // The state is replaced only while it still says registering. If something more exact was
        // published during pairing, this general text must not cover it.
        if (self->m_accountRegistrationState.kind() == AccountRegistrationState::Kind::registering)
            self->publish(self->m_accountRegistrationState,
                          AccountRegistrationState::failed(
                              QStringLiteral("Vorlix couldn't save this Mac's account registration.")),
                          &StatusPoller::accountRegistrationStateChanged);
        co_return;
    }
    self->publish(self->m_accountRegistrationState, AccountRegistrationState::active(),
                  &StatusPoller::accountRegistrationStateChanged);
    self->runPreflightChecks();
    // The latch is still held here, so no other registration begins until vouching ends. The
    // poller is not used after this wait and needs no further check.
    auto vouching = DeviceSelfVouch::afterLocalPairing();
    co_await std::move(vouching);
}

// Raises its flag before looking for the credential, so a missing one is reported once and not on
// each call. A sign-in clears the flag again.
void StatusPoller::probeExistingAccountRegistrationIfNeeded()
{
    if (!AccountSession::shared().isSignedIn() || m_accountRegistrationProbeAttempted
        || RegistrationLatch::shared().isInFlight())
        return;
    m_accountRegistrationProbeAttempted = true;
    const std::optional<QString> token = daemonCredential();
    if (!token) {
        publish(m_accountRegistrationState,
                AccountRegistrationState::failed(QStringLiteral(
                    "This Mac reports a registration but its local credential is missing. Re-register from the "
                    "account device list.")),
                &StatusPoller::accountRegistrationStateChanged);
        return;
    }
    probeAccountRegistration(*token);
}

// Takes the token by value because the coroutine goes on after the caller's own copy is gone. An
// identity, a 401 and any other failure lead to three different outcomes, and only the last one
// shows the error text.
QCoro::Task<> StatusPoller::probeAccountRegistration(QString daemonToken)
{
    QPointer<StatusPoller> self(this);
    // Uses the daemon's own token, not the account's, so the relay's answer is about this
    // credential.
    const RelayClient client(RelaySettings::shared().endpoint().baseURL(),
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
        const std::optional<int64_t> accountID = AccountSession::shared().accountID();
        AccountRegistrationProbe probe = AccountRegistrationProbe::active;
        // Revocation is tested first and wins over an account mismatch. With account 7 signed in
        // and an identity of user 9 the result is foreignAccount; if the account number is not
        // known, the same identity counts as active.
        if (identity->revoked)
            probe = AccountRegistrationProbe::revoked;
        else if (accountID && *accountID != identity->userID)
            probe = AccountRegistrationProbe::foreignAccount;
        self->applyRegistrationProbe(probe);
    } else if (refusedStatus == 401) {
        // The relay no longer accepts the credential, which is treated like a revoked identity. An
        // error without a status never equals 401, so a network failure goes to the branch below
        // and does not pass for a revocation.
        self->applyRegistrationProbe(AccountRegistrationProbe::revoked);
    } else if (self->m_accountRegistrationState.kind() != AccountRegistrationState::Kind::registering) {
        self->publish(self->m_accountRegistrationState,
                      AccountRegistrationState::failed(
                          QStringLiteral("Couldn't verify this Mac's account registration: ") + description),
                      &StatusPoller::accountRegistrationStateChanged);
    }
}

// Turns a probe result into a published state, or into one automatic registration when the policy
// asks for it.
void StatusPoller::applyRegistrationProbe(AccountRegistrationProbe probe)
{
    // A probe can finish after a registration has begun. Its answer is about the old credential
    // and must not overwrite the newer state.
    if (m_accountRegistrationState.kind() == AccountRegistrationState::Kind::registering)
        return;
    const AccountSession &session = AccountSession::shared();
    // The fixed true says a local credential exists, which holds because the probe was made with
    // one. The fixed false says no registration is in flight, since the check above has already
    // dealt with that state.
    switch (AccountRegistrationPolicy::decide(session.isSignedIn(), true, probe, session.firstMacBootstrapOffered(),
                                              false)) {
    case AccountRegistrationDecision::wait:
    case AccountRegistrationDecision::surfaceFailure:
        return;
    case AccountRegistrationDecision::preserveActive:
        publish(m_accountRegistrationState, AccountRegistrationState::active(),
                &StatusPoller::accountRegistrationStateChanged);
        return;
    case AccountRegistrationDecision::preserveRevoked:
        publish(m_accountRegistrationState, AccountRegistrationState::revoked(),
                &StatusPoller::accountRegistrationStateChanged);
        return;
    case AccountRegistrationDecision::surfaceForeignAccount:
        publish(m_accountRegistrationState, AccountRegistrationState::failed(foreignAccountText),
                &StatusPoller::accountRegistrationStateChanged);
        return;
    case AccountRegistrationDecision::autoRegister:
        // A second autoRegister decision shows revoked instead of starting again. Without this, a
        // credential that keeps being rejected could cause one registration after another.
        if (m_accountRegistrationAttempted) {
            publish(m_accountRegistrationState, AccountRegistrationState::revoked(),
                    &StatusPoller::accountRegistrationStateChanged);
            return;
        }
        qCInfo(lcDaemonProvision, "account registration: the local daemon credential is dead and the relay offers "
                                  "first-Mac bootstrap; registering this Mac");
        m_accountRegistrationAttempted = true;
        startAccountRegistration();
        return;
    }
}

// Asks the same policy without contacting the relay: the probe is unknown and no bootstrap is
// offered, so the answer rests on sign-in, the local credential and the latch. The attempted flag
// is checked here because the policy is not told about it.
void StatusPoller::autoRegisterAccountMacIfNeeded()
{
    const AccountRegistrationDecision decision = AccountRegistrationPolicy::decide(
        AccountSession::shared().isSignedIn(), daemonCredential().has_value(), AccountRegistrationProbe::unknown, false,
        RegistrationLatch::shared().isInFlight());
    if (decision != AccountRegistrationDecision::autoRegister || m_accountRegistrationAttempted)
        return;
    m_accountRegistrationAttempted = true;
    startAccountRegistration();
}

// Starts a registration even if the automatic one has been used up, but not while signed out or
// while another is in flight.
void StatusPoller::retryAccountRegistration()
{
    if (!AccountSession::shared().isSignedIn() || RegistrationLatch::shared().isInFlight())
        return;
    m_accountRegistrationAttempted = false;
    m_accountRegistrationProbeAttempted = true;  // no relay check while the retry runs
    publish(m_accountRegistrationState, AccountRegistrationState::idle(),
            &StatusPoller::accountRegistrationStateChanged);
    // Raised again before the start, so the automatic path does not add a registration of its own
    // after this one fails.
    m_accountRegistrationAttempted = true;
    startAccountRegistration();
}

// Acts only while the state offers candidates and no replacement is running; any other call is
// ignored without a message.
void StatusPoller::replaceAccountMac(qint64 oldDaemonID, const QString &password)
{
    if (!AccountSession::shared().isSignedIn() || m_macReplacementInFlight
        || m_accountRegistrationState.kind() != AccountRegistrationState::Kind::replaceNeeded)
        return;
    const auto &candidates = m_accountRegistrationState.candidates();
    // The id must come from the list now offered. With candidates 4 and 9, a request for 7 returns
    // here, and an empty list turns down each id.
    if (std::none_of(candidates.begin(), candidates.end(),
                     [oldDaemonID](const RelayMacRecoveryCandidate &c) { return c.id == oldDaemonID; }))
        return;
    publish(m_macReplacementError, std::optional<QString>(), &StatusPoller::macReplacementErrorChanged);
    // Raised before the task starts, so a second click is turned away by the check above.
    publish(m_macReplacementInFlight, true, &StatusPoller::macReplacementInFlightChanged);
    replaceAccountMacTask(oldDaemonID, password);
}

// Each exit that still has a poller must lower m_macReplacementInFlight, or later replacements
// stay blocked. The password is taken by value because the caller's reference may end before the
// request does.
QCoro::Task<> StatusPoller::replaceAccountMacTask(int64_t oldDaemonID, QString password)
{
    QPointer<StatusPoller> self(this);
    auto identifying = MacMachineIdentity::current();
    const std::optional<QString> machineUUID = co_await std::move(identifying);
    if (!self)
        co_return;
    if (!machineUUID) {
        self->publish(self->m_accountRegistrationState, AccountRegistrationState::failed(unidentifiedMacText),
                      &StatusPoller::accountRegistrationStateChanged);
        self->publish(self->m_macReplacementInFlight, false, &StatusPoller::macReplacementInFlightChanged);
        co_return;
    }
    const std::shared_ptr<const RelayClient> client = self->relayAccountClient();
    std::optional<QString> daemonToken;
    QString failure;
    try {
        auto replacing = client->replaceMac(oldDaemonID, *machineUUID, LocalMachineNames::localHostName(),
                                            std::optional<QString>(password));
        daemonToken = co_await std::move(replacing);
    } catch (const RelayError &error) {
        failure = registrationFailureMessage(error);
    } catch (const std::exception &error) {
        failure = QStringLiteral("Registration failed: ") + QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    if (!daemonToken) {
        // Still replaceNeeded: the user may pick another Mac or password.
        const std::optional<QString> error(failure);
        self->publish(self->m_macReplacementError, error, &StatusPoller::macReplacementErrorChanged);
        self->publish(self->m_macReplacementInFlight, false, &StatusPoller::macReplacementInFlightChanged);
        co_return;
    }
    // The relay has handed out a new daemon token by now; what remains is to store it on this Mac.
    auto completing = self->completeQRPairing(*daemonToken);
    const bool applied = co_await std::move(completing);
    if (!self)
        co_return;
    if (applied) {
        self->publish(self->m_accountRegistrationState, AccountRegistrationState::active(),
                      &StatusPoller::accountRegistrationStateChanged);
        self->runPreflightChecks();
    } else {
        // The account side is already changed, so going back to replaceNeeded would offer a choice
        // that no longer fits. The state becomes failed, and a retry registers anew.
        self->publish(self->m_accountRegistrationState,
                      AccountRegistrationState::failed(QStringLiteral(
                          "This Mac was replaced on your account, but Vorlix couldn't save its new local "
                          "registration. Retry registration.")),
                      &StatusPoller::accountRegistrationStateChanged);
    }
    // Lowered after the final state is published, so a listener that reacts to this change already
    // finds the result.
    self->publish(self->m_macReplacementInFlight, false, &StatusPoller::macReplacementInFlightChanged);
}
