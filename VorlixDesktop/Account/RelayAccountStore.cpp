/*
 * Signs an account in to the relay, enrols this device and loads the account's tasks, publishing
 * progress as an auth state and a tasks state. Password, registration and browser sign-ins, and
 * the check of a stored session, all meet in finishSignIn, which enrols the device and may poll
 * until a pending approval is granted. These flows suspend on replies, so they copy the sign-out
 * token before the first wait and afterwards check that the store still exists and the outcome
 * still counts. Signing out cancels that token and puts a new one in its place, which is how older
 * work is dropped.
 */
#include "RelayAccountStore.h"

#include <Foundation/HorizontalTrim.h>
#include "AccountSession.h"
#include "AppleWebSignInCoordinator.h"
#include "AppleWebSignInError.h"
#include "GoogleSignInCoordinator.h"
#include "GoogleSignInError.h"
#include "LocalMachineIdentity.h"
#include <Foundation/RelayFailure.h>

#include <ControlPlaneCore/ControlPlaneClient.h>
#include <Foundation/LanguageManager.h>
#include <RelayClientCore/RelayAuthTokenStore.h>
#include <RelayClientCore/RelayError.h>
#include <RelayClientCore/RelayTransportError.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QTimer>

#include <QCoroTimer>

namespace {

// Carries the text's key and values rather than finished words, so a failure on screen can be
// worded again after a language change.
RelayFailure notice(const char *key, const QVariantList &values = {})
{
    return RelayFailure::notice(QString::fromLatin1(key), values);
}

std::optional<int64_t> storedUserID()
{
    return AccountSession::storedUserID();
}

// Counts characters as a reader sees them, not UTF-16 units: an "e" followed by a combining accent
// is two units but counts as one. The finder starts at position 0, so each boundary it reaches
// closes one character, and empty text gives 0.
qsizetype graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

bool isConnectivityError(const RelayFailure &failure)
{
    // Only a request that got no reply is judged by its network error; a refusal by the relay is
    // not a connection problem, whatever its status.
    if (failure.kind() != RelayFailure::Kind::NoReply)
        return false;
    switch (failure.networkError()) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return true;
    default:
        return false;
    }
}

// Waits the interval, or less when the token is cancelled.
QCoro::Task<> cancellableSleep(std::chrono::milliseconds interval, CancellationToken cancel)
{
    if (cancel.isCancelled())
        co_return;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setInterval(interval);
    // The timer lives in this coroutine's frame, while the callback is held by the token. The
    // guarded pointer turns the callback into a no-op if the frame goes first.
    QPointer<QTimer> guard(&timer);
    const quint64 registration = cancel.onCancel([guard] {
        // Restarting with a zero interval ends the wait through the normal timeout, on a coming
        // pass of the event loop, so the code after the wait has one path for both cases.
        if (guard)
            guard->start(0);
    });
    timer.start();
    co_await qCoro(timer).waitForTimeout();
    // Removed after each sleep, or a polling loop would pile up one callback per round on the same
    // token.
    cancel.removeCallback(registration);
}

} // namespace

QString RelayAccountStore::sessionExpiredText()
{
    return notice("account.error.session_expired").text();
}

QString RelayAccountStore::daemonVerificationFailedText()
{
    return notice("account.error.daemon_verification_failed").text();
}

QString RelayAccountStore::unreachableText()
{
    return notice("account.error.relay_unreachable").text();
}

RelayAccountStore::RelayAccountStore(QUrl baseURL, RelayClient::Credential credential, AccountSession &session,
                                     QObject *parent)
    : QObject(parent), m_baseURL(std::move(baseURL)), m_credential(std::move(credential)), m_session(session)
{
    // A store given a fixed token counts as signed in at once and never checks the stored session.
    // Otherwise a stored user ID only leads to the checking state, and restoreStoredSession has to
    // be called to settle it.
    m_isProofSession = m_credential.isToken();
    if (m_isProofSession)
        m_auth = AuthState::authenticated(QStringLiteral("daemon-token session"), std::nullopt);
    else if (storedUserID())
        m_auth = AuthState::of(AuthKind::CheckingStoredSession);
    else
        m_auth = AuthState::of(AuthKind::LoggedOut);
    // The time limit for the check already runs from construction, before the restore is started;
    // the restore then sets it anew.
    if (m_auth.kind == AuthKind::CheckingStoredSession)
        beginOperation(std::chrono::milliseconds(0));
    connect(&m_session, &AccountSession::accountChanged, this, &RelayAccountStore::accountSessionChanged);
    // A failure already shown is worded again in the new language.
    LanguageManager::follow(this, [this] {
        // Emitted directly, because setAuth ignores a state equal to the current one and the state
        // itself has not changed, only its wording.
        if (m_auth.kind == AuthKind::Failed)
            Q_EMIT authChanged();
        if (m_tasksState.isFailed())
            Q_EMIT tasksStateChanged();
    });
}

RelayAccountStore::~RelayAccountStore() = default;

// Built anew for each use from the current credential, so a change of credential reaches the next
// request but not one already under way.
RelayClient RelayAccountStore::client() const
{
    return RelayClient(m_baseURL, m_credential);
}

void RelayAccountStore::setAuth(const AuthState &auth)
{
    // Equal states are swallowed, so failing twice in the same way signals again only if another
    // state, such as Authenticating, came between.
    if (auth == m_auth)
        return;
    m_auth = auth;
    Q_EMIT authChanged();
}

void RelayAccountStore::setTasksState(const LoadState &state)
{
    if (state == m_tasksState)
        return;
    m_tasksState = state;
    Q_EMIT tasksStateChanged();
}

// ---- restore -------------------------------------------------------------

void RelayAccountStore::restoreStoredSession()
{
    restoreStoredSessionAsync();
}

QCoro::Task<> RelayAccountStore::restoreStoredSessionAsync()
{
    // A failed check can be repeated only if the relay was out of reach or refused the request,
    // and a user is still stored. An expired session does not qualify and needs a new sign-in.
    const bool retrying = m_auth.kind == AuthKind::Failed
        && (m_auth.failure == FailureKind::RelayUnreachable || m_auth.failure == FailureKind::RelayRefused)
        && storedUserID();
    // One restore at a time: a second call while the first waits returns here without doing
    // anything.
    if ((m_auth.kind != AuthKind::CheckingStoredSession && !retrying) || m_isRestoringStoredSession)
        co_return;
    if (retrying)
        setAuth(AuthState::of(AuthKind::CheckingStoredSession));
    beginOperation(std::chrono::milliseconds(0));
    m_isRestoringStoredSession = true;
    const CancellationToken signOut = m_signOutToken;
    // Remembered to compare with the token after the reply. If another sign-in or a sign-out
    // changed it meanwhile, the answer is about an old token and is ignored.
    const std::optional<QString> startToken = RelayAuthTokenStore::read();
    QPointer<RelayAccountStore> self(this);
    const RelayClient relay = client();
    std::optional<RelayClient::Account> account;
    std::exception_ptr error;
    try {
        account = co_await relay.me();
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    // Both parts are needed: the token may be unchanged while this store has moved on to another
    // state, for example because the user began to sign in by hand.
    const bool stillCurrent =
        RelayAuthTokenStore::read() == startToken && m_auth.kind == AuthKind::CheckingStoredSession;
    if (account && stillCurrent) {
        const bool recheck = m_recheckRequested;
        // Cleared before the next wait, so the request is used up by this run and a later restore
        // counts as automatic again.
        m_recheckRequested = false;
        // A plain restore enrols as automatic; one asked for after local pairing does not.
        co_await finishSignIn(*account, !recheck, signOut);
        if (!self)
            co_return;
    } else if (error && stillCurrent) {
        // Only the relay refusing the token ends the session; any other
        // answer keeps the token and lets the page try again: a refusal of
        // this request is worded as the relay said it, a relay that could
        // not be asked or could not serve (5xx) as out of reach.
        const RelayFailure failure = RelayFailure::from(error);
        if (failure.isExpiredSignIn())
            sessionExpired();
        else if (failure.isRefused() && failure.status() >= 400 && failure.status() < 500)
            setAuth(AuthState::failed(failure, FailureKind::RelayRefused));
        else
            setAuth(AuthState::failed(notice("account.error.relay_unreachable"), FailureKind::RelayUnreachable));
    }
    // Reset on each path where the store survives; otherwise later restores would be turned away
    // at the top.
    m_isRestoringStoredSession = false;
}

void RelayAccountStore::recheckAfterLocalPairing()
{
    if (m_auth.kind != AuthKind::Failed && m_auth.kind != AuthKind::NeedsPhonePairing)
        return;
    if (!storedUserID())
        return;
    // Set before the restore starts, which reads it once the account has arrived.
    m_recheckRequested = true;
    // The restore accepts the checking state but not NeedsPhonePairing, so the state has to change
    // before the call.
    setAuth(AuthState::of(AuthKind::CheckingStoredSession));
    restoreStoredSession();
}

// ---- sign-in by hand -----------------------------------------------------

void RelayAccountStore::login(const QString &username, const QString &password)
{
    loginAsync(username, password);
}

QCoro::Task<> RelayAccountStore::loginAsync(QString username, QString password)
{
    // Missing input fails here without a request, and without starting a new time limit.
    if (username.isEmpty() || password.isEmpty()) {
        setAuth(AuthState::failed(notice("account.error.credentials_missing")));
        co_return;
    }
    beginOperation(std::chrono::milliseconds(0));
    setAuth(AuthState::of(AuthKind::Authenticating));
    // Signing out replaces the member with a fresh token, so only a copy taken before the wait can
    // show that this attempt was cancelled.
    const CancellationToken signOut = m_signOutToken;
    QPointer<RelayAccountStore> self(this);
    const RelayClient relay = client();
    std::optional<RelayClient::Account> account;
    std::exception_ptr error;
    try {
        account = co_await relay.login(username, password);
    } catch (...) {
        error = std::current_exception();
    }
    // Nothing is set on cancellation: the sign-out has already put its own state in place, and
    // writing here would overwrite it.
    if (!self || signOut.isCancelled())
        co_return;
    if (account) {
        co_await finishSignIn(*account, false, signOut);
        co_return;
    }
    const RelayFailure failure = RelayFailure::from(error);
    // Only 401 is reworded as wrong credentials; another failure, such as a 500 or a lost
    // connection, keeps its own wording.
    setAuth(AuthState::failed(failure.isStatus(401) ? notice("account.error.wrong_credentials") : failure));
}

void RelayAccountStore::registerAccount(const QString &email, const QString &password, const QString &confirmPassword)
{
    registerAsync(email, password, confirmPassword);
}

QCoro::Task<> RelayAccountStore::registerAsync(QString email, QString password, QString confirmPassword)
{
    // The same rules as registrationValidationError, applied again on submit, so a caller that
    // skipped the earlier check still sends no invalid form.
    if (const auto problem = registrationProblem(email, password, confirmPassword)) {
        setAuth(AuthState::failed(*problem));
        co_return;
    }
    beginOperation(std::chrono::milliseconds(0));
    setAuth(AuthState::of(AuthKind::Authenticating));
    const CancellationToken signOut = m_signOutToken;
    QPointer<RelayAccountStore> self(this);
    const RelayClient relay = client();
    std::optional<RelayClient::Account> account;
    std::exception_ptr error;
    try {
        // Trimmed as in the validation, so the address sent is the one that was checked. The
        // passwords go out exactly as typed.
        account = co_await relay.registerPublic(trimmedSpacesAndTabs(email), password, confirmPassword);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self || signOut.isCancelled())
        co_return;
    if (account) {
        co_await finishSignIn(*account, false, signOut);
        co_return;
    }
    const RelayFailure failure = RelayFailure::from(error);
    // A refusal comes first because its status and message can name the field at fault; without
    // one, only a connection problem gets its own text.
    if (failure.isRefused())
        setAuth(AuthState::failed(registrationRefusal(failure.status(), failure.message())));
    else if (isConnectivityError(failure))
        setAuth(AuthState::failed(notice("macos.account_sign_in_page.couldn_t_reach_server_check_your_connection")));
    else
        setAuth(AuthState::failed(notice("macos.account_sign_in_page.register_error_generic")));
}

void RelayAccountStore::signInWithApple()
{
    signInWithAppleAsync();
}

QCoro::Task<> RelayAccountStore::signInWithAppleAsync()
{
    return signInThroughBrowser(webSignInTimeout, [this](WebSignInReach &reach) -> QCoro::Task<> {
        // Uses the keychain credential and not the store's own, because the token saved below must
        // be the one me() sends, and the store switches its credential only in finishSignIn.
        const RelayClient relay(m_baseURL, RelayClient::Credential::keychain());
        const CancellationToken signOut = m_signOutToken;
        QPointer<RelayAccountStore> self(this);
        QString token;
        // A sign-in function set on the store takes the place of the browser coordinator.
        if (m_appleSignIn) {
            token = co_await m_appleSignIn();
        } else {
            auto coordinator = std::make_shared<AppleWebSignInCoordinator>();
            coordinator->setTimeout(webSignInTimeout);
            token = co_await coordinator->signIn();
        }
        // Checked before saving, so a browser flow that ends after a sign-out does not bring a
        // token back.
        if (signOut.isCancelled())
            co_return;
        RelayAuthTokenStore::save(token);
        // Noted before the account request: if that request fails or the store is gone, the token
        // is still stored and the caller has to know it.
        reach.tokenKept = true;
        if (self)
            reach.account = co_await relay.me();
    });
}

void RelayAccountStore::signInWithGoogle()
{
    signInWithGoogleAsync();
}

QCoro::Task<> RelayAccountStore::signInWithGoogleAsync()
{
    // The browser wait is followed by a token exchange with its own timeout, so the limit is the
    // sum of both.
    const auto limit = webSignInTimeout + std::chrono::milliseconds(GoogleSignInCoordinator::tokenExchangeTimeoutMs);
    return signInThroughBrowser(limit, [this](WebSignInReach &reach) -> QCoro::Task<> {
        const RelayClient relay = client();
        const CancellationToken signOut = m_signOutToken;
        QString idToken;
        if (m_googleSignIn) {
            idToken = co_await m_googleSignIn();
        } else {
            auto coordinator = std::make_shared<GoogleSignInCoordinator>();
            coordinator->setTimeout(webSignInTimeout);
            idToken = co_await coordinator->obtainIdToken();
        }
        // Stops before the relay is asked, because that call is what stores the account token.
        if (signOut.isCancelled())
            co_return;
        // The relay signs in with it and keeps the account token.
        reach.account = co_await relay.signInWithGoogle(idToken);
        reach.tokenKept = true;
    });
}

// A sign-in through the browser, the same for every provider: `steps` runs
// the provider's flow (touching this store only before its first wait) and
// reaches the account. The browser flow may end after its page and this store
// are gone: an account token it kept is kept all the same, and the session
// reads it. A cancelled flow signs nothing in and shows no failure.
template <typename Steps>
QCoro::Task<> RelayAccountStore::signInThroughBrowser(std::chrono::milliseconds limit, Steps steps)
{
    beginOperation(limit);
    setAuth(AuthState::of(AuthKind::Authenticating));
    const CancellationToken signOut = m_signOutToken;
    QPointer<RelayAccountStore> self(this);
    // Guarded apart from the store, since either can be deleted while the browser is open.
    QPointer<AccountSession> session(&m_session);
    WebSignInReach reach;
    std::exception_ptr error;
    try {
        // The steps object and the reach are held in this coroutine's frame. The lambda's captures
        // and the reference it writes through therefore last until its own coroutine has ended.
        co_await steps(reach);
    } catch (...) {
        error = std::current_exception();
    }
    // With the store gone no state can be set and no device enrolled here; a kept token is only
    // announced to the session.
    if (!self) {
        if (reach.tokenKept && session)
            session->refresh();
        co_return;
    }
    if (signOut.isCancelled())
        co_return;
    if (reach.account) {
        co_await finishSignIn(*reach.account, false, signOut);
        co_return;
    }
    if (!error)
        co_return;
    const RelayFailure failure = RelayFailure::from(error);
    setAuth(failure.isCancelled() ? AuthState::of(AuthKind::LoggedOut) : AuthState::failed(failure));
}

// ---- finishing sequence --------------------------------------------------

QCoro::Task<> RelayAccountStore::finishSignIn(RelayClient::Account account, bool automatic, CancellationToken signOut)
{
    // The sign-in or restore that led here relies on the stored token, so from now on the requests
    // of this store use it too.
    m_credential = RelayClient::Credential::keychain();
    // Taken before the enrolment request, to notice an account switch during the waits below.
    const std::optional<int64_t> startUser = storedUserID();
    QPointer<RelayAccountStore> self(this);
    const RelayClient relay = client();
    std::optional<RelayDeviceApproval> approval;
    std::exception_ptr error;
    try {
        approval = co_await relay.enrollCurrentDevice(automatic, QDateTime::currentDateTimeUtc());
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    // True only while the user stored at the start is still stored and no sign-out came. With user
    // 7 at the start and 9 after the reply, the result is dropped; with no stored user at the
    // start it is false from the outset.
    auto sameUser = [&] { return startUser && storedUserID() == startUser && !signOut.isCancelled(); };
    if (!sameUser())
        co_return;
    // Without an approval the error is set. A 429 tells how long to wait, another refusal is
    // worded as an enrolment failure, and anything else asks to retry.
    if (!approval) {
        const RelayFailure failure = RelayFailure::from(error);
        if (failure.isStatus(429))
            setAuth(AuthState::failed(enrollmentRateLimit(failure.message())));
        else if (failure.isRefused())
            setAuth(AuthState::failed(failure.during(QStringLiteral("account.error.enroll_failed"))));
        else
            setAuth(AuthState::failed(notice("account.error.enroll_retry")));
        co_return;
    }
    // Written for each enrolment reply, so an offer left from an earlier reply is withdrawn when
    // the mode is no longer bootstrap.
    session().setFirstMacBootstrapOffered(approval->pairingMode == QStringLiteral("bootstrap"));
    // Must come before the general pending case, which would wait for the local daemon, and before
    // the session is marked signed in. recheckAfterLocalPairing leads on from this state.
    if (approval->status == QLatin1String("pending") && approval->pairingMode == QStringLiteral("phone_qr")) {
        setAuth(AuthState::of(AuthKind::NeedsPhonePairing));
        co_return;
    }
    session().markSignedIn(account.id, account.displayName, account.email);
    const AuthState signedIn = AuthState::authenticated(account.displayName, account.email);
    if (approval->status == QLatin1String("approved")) {
        setAuth(signedIn);
        co_await refreshTasks();
        co_return;
    }
    if (approval->status == QLatin1String("pending")) {
        // The vouch names the request it approves, so a pending reply without an ID cannot be
        // followed up.
        if (!approval->requestId) {
            setAuth(AuthState::failed(notice("account.error.daemon_verification_failed")));
            co_return;
        }
        const bool vouched = co_await waitForLocalDaemonVouch(*approval->requestId, account.id, signOut);
        // The poll can last long enough for the user to sign out or switch accounts, so its answer
        // is checked against both again.
        if (!self || !sameUser())
            co_return;
        if (vouched) {
            setAuth(signedIn);
            co_await refreshTasks();
        } else {
            setAuth(AuthState::failed(notice("account.error.daemon_verification_failed")));
        }
        co_return;
    }
    if (approval->status == QLatin1String("denied")) {
        setAuth(AuthState::failed(notice("account.error.device_request_denied")));
        co_return;
    }
    // Reached by a status other than approved, pending or denied, so an unknown answer never
    // counts as signed in.
    setAuth(AuthState::failed(notice("account.error.approval_incomplete")));
}

// Polls in rounds: asks the local daemon to vouch for this device, then asks the relay whether the
// device is approved. Either yes ends the wait with true; cancellation, a deleted store or the
// deadline ends it with false.
QCoro::Task<bool> RelayAccountStore::waitForLocalDaemonVouch(QString requestId, int64_t userId,
                                                             CancellationToken cancel)
{
    QPointer<RelayAccountStore> self(this);
    // The deadline and interval are copied to locals, so the loop does not read them from a store
    // that may be gone.
    const QDeadlineTimer deadline(m_vouchDeadline);
    const std::chrono::milliseconds interval = m_vouchInterval;
    // The enrolment that asked for this vouch had the id; without it now there
    // is nothing to vouch for.
    const std::optional<QString> storedDeviceId = RelayClient::stableDeviceID();
    if (!storedDeviceId)
        co_return false;
    const QString deviceId = *storedDeviceId;
    const QString deviceName = LocalMachineIdentity::hostName();
    while (true) {
        if (cancel.isCancelled() || !self)
            co_return false;
        // Declared outside the inner block so that the control client is destroyed before the
        // relay is asked. An exception leaves it false, which means not yet and lets the round go
        // on.
        bool approved = false;
        {
            ControlPlaneClient control(ControlPlaneClient::kStandardRequestTimeout);
            try {
                const auto reply = co_await control.selfVouch(deviceId, requestId, userId, deviceName, cancel);
                approved = reply.approved;
            } catch (const std::exception &) {
            }
        }
        if (approved)
            co_return true;
        // Repeated after the wait above, because client() below reads members of the store.
        if (cancel.isCancelled() || !self)
            co_return false;
        try {
            const RelayClient relay = client();
            const RelayDeviceApproval status = co_await relay.currentDeviceApproval();
            // The approval may have come by another way than this vouch, so the relay's own answer
            // counts as well.
            if (status.status == QLatin1String("approved"))
                co_return true;
        } catch (const std::exception &) {
        }
        // Tested after both questions, so at least one round is tried even with a zero deadline.
        // The sleep is not shortened to fit: with 1 second left and an interval of 2, one more
        // round starts about a second late.
        if (cancel.isCancelled() || !self || deadline.hasExpired())
            co_return false;
        co_await cancellableSleep(interval, cancel);
    }
}

// ---- tasks, sign-out -----------------------------------------------------

QCoro::Task<> RelayAccountStore::refreshTasks()
{
    const RelayClient relay = client();
    // Fails at once without a request, as there is no account to ask for.
    if (!relay.isAuthenticated()) {
        setTasksState(LoadState::failed(notice("account.tasks.not_signed_in")));
        co_return;
    }
    setTasksState(LoadState::loading());
    QPointer<RelayAccountStore> self(this);
    std::optional<QList<RelayTaskItem>> tasks;
    std::exception_ptr error;
    try {
        tasks = co_await relay.fetchTasks();
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    // The list is replaced and announced before the state leaves loading, so a listener to the
    // state already finds the new tasks. On failure the earlier list stays.
    if (tasks) {
        m_tasks = *tasks;
        Q_EMIT tasksChanged();
        setTasksState(LoadState::forCount(m_tasks.size()));
        co_return;
    }
    const RelayFailure failure = RelayFailure::from(error);
    setTasksState(LoadState::failed(failure.isExpiredSignIn() ? notice("account.tasks.session_expired") : failure));
}

void RelayAccountStore::dropWorkUnderWay(const AuthState &auth)
{
    // Ends any wait for the local daemon's vouch started by this store, and
    // drops the outcome of every sign-in or check under way.
    m_signOutToken.cancel();
    // A cancelled token stays with the old work; without a fresh one, the next sign-in would count
    // as cancelled from its start.
    m_signOutToken = CancellationToken();
    m_credential = RelayClient::Credential::keychain();
    setAuth(auth);
    // Signalled only if there was something to clear.
    if (!m_tasks.isEmpty()) {
        m_tasks.clear();
        Q_EMIT tasksChanged();
    }
    setTasksState(LoadState::idle());
}

void RelayAccountStore::signOutLocally(const AuthState &auth)
{
    // Has to come first: the client is built from the current credential, which dropWorkUnderWay
    // replaces.
    client().logout();
    dropWorkUnderWay(auth);
    // Marking the session signed out can call back into accountSessionChanged. The flag makes that
    // call return, or it would replace the given state, such as an expired session, with a plain
    // LoggedOut.
    m_signingOutLocally = true;
    session().markSignedOut();
    m_signingOutLocally = false;
}

// Acts only on a sign-out: a change that leaves the session signed in is ignored, as is any change
// while this store works with a fixed token.
void RelayAccountStore::accountSessionChanged()
{
    // Signed out elsewhere (the rail, another page's store): what this store
    // was doing for the account ends too.
    if (m_signingOutLocally || m_isProofSession || session().isSignedIn())
        return;
    dropWorkUnderWay(AuthState::of(AuthKind::LoggedOut));
}

void RelayAccountStore::beginOperation(std::chrono::milliseconds ownWait)
{
    // Adds the flow's own wait to the time allowed for finishing. Flows without a browser pass 0
    // and get the finishing time alone; a new operation replaces the earlier deadline.
    m_settleDeadline = QDeadlineTimer(ownWait + finishingBound);
}

std::chrono::milliseconds RelayAccountStore::remainingBound() const
{
    // Falls to 0 once the deadline has passed and does not go negative.
    return std::chrono::milliseconds(m_settleDeadline.remainingTime());
}

void RelayAccountStore::logout()
{
    signOutLocally(AuthState::of(AuthKind::LoggedOut));
}

void RelayAccountStore::sessionExpired()
{
    // Carries its own failure kind, which the restore does not accept for a retry.
    signOutLocally(AuthState::failed(notice("account.error.session_expired"), FailureKind::SessionExpired));
}

void RelayAccountStore::clearFailure()
{
    // Other states are left alone, so a late call cannot undo a sign-in that is running or
    // complete. No sign-out happens here.
    if (m_auth.kind == AuthKind::Failed) {
        setAuth(AuthState::of(AuthKind::LoggedOut));
    }
}

// ---- texts ---------------------------------------------------------------

std::optional<QString> RelayAccountStore::registrationValidationError(const QString &email, const QString &password,
                                                                      const QString &confirmPassword)
{
    const auto problem = registrationProblem(email, password, confirmPassword);
    return problem ? std::optional<QString>(problem->text()) : std::nullopt;
}

QString RelayAccountStore::registrationErrorMessage(int status, const QString &serverMessage)
{
    return registrationRefusal(status, serverMessage).text();
}

QString RelayAccountStore::enrollmentRateLimitMessage(const QString &errorMessage)
{
    return enrollmentRateLimit(errorMessage).text();
}

// Returns the first problem in the order address, length, match; a short password that also
// differs from its confirmation is reported as too short.
std::optional<RelayFailure> RelayAccountStore::registrationProblem(const QString &email, const QString &password,
                                                                   const QString &confirmPassword)
{
    static const QRegularExpression emailPattern(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"));
    if (!emailPattern.match(trimmedSpacesAndTabs(email)).hasMatch())
        return notice("macos.account_sign_in_page.please_enter_a_valid_email_address");
    if (graphemeCount(password) < 8)
        return notice("macos.account_sign_in_page.password_must_be_at_least_8_characters");
    if (password != confirmPassword)
        return notice("macos.account_sign_in_page.passwords_don_t_match");
    return std::nullopt;
}

RelayFailure RelayAccountStore::registrationRefusal(int status, const QString &serverMessage)
{
    switch (status) {
    case 400:
        // The longer text is tested first because "password-mismatch" also contains "password" and
        // would otherwise be reported as too short.
        if (serverMessage.contains(QLatin1String("password-mismatch")))
            return notice("macos.account_sign_in_page.passwords_don_t_match");
        if (serverMessage.contains(QLatin1String("password")))
            return notice("macos.account_sign_in_page.password_must_be_at_least_8_characters");
        if (serverMessage.contains(QLatin1String("email")))
            return notice("macos.account_sign_in_page.please_enter_a_valid_email_address");
        return notice("macos.account_sign_in_page.please_check_your_email_and_password");
    case 409:
        return notice("macos.account_sign_in_page.register_error_account_exists");
    case 429:
        return notice("macos.account_sign_in_page.too_many_attempts_wait_a_minute");
    case 503:
        return notice("macos.account_sign_in_page.registration_backend_unavailable");
    default:
        return notice("macos.account_sign_in_page.register_error_generic");
    }
}

RelayFailure RelayAccountStore::enrollmentRateLimit(const QString &errorMessage)
{
    // Takes the fourth word as the seconds: "Rate limited, retry 30 seconds" gives 30. Skipping
    // empty pieces keeps double spaces from shifting the position.
    const QStringList pieces = errorMessage.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Stands when there are fewer than four words or the fourth is not a whole number, as with
    // "30s".
    qint64 seconds = 60;
    if (pieces.size() >= 4) {
        bool ok = false;
        const qint64 value = pieces.at(3).toLongLong(&ok, 10);
        if (ok)
            seconds = value;
    }
    return notice("account.error.enroll_rate_limited", {QString::number(seconds)});
}
