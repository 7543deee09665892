#pragma once

#include <Foundation/LoadState.h>
#include <Foundation/RelayFailure.h>

#include <ControlPlaneCore/CancellationToken.h>
#include <RelayClientCore/RelayClient.h>
#include <RelayClientCore/RelayTaskItem.h>

#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class AccountSession;

// The sign-in state machine behind the sign-in and account board pages: sign
// in by stored session, password, registration, Apple or Google; then enrol
// this device, let the local daemon vouch for it when the relay leaves it
// pending, record the account and load its active tasks. Failures reach the
// pages through `auth` or `tasksState`, kept whole and worded when shown (a
// language switch words them again). Main thread only.
class RelayAccountStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by its page with the current relay")
    // Both enums have a "Failed": QML names them scoped (RelayAccountStore.AuthKind.Failed).
    Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")
    Q_PROPERTY(AuthKind auth READ authKind NOTIFY authChanged)
    Q_PROPERTY(QString authName READ authName NOTIFY authChanged)
    Q_PROPERTY(QString authEmail READ authEmail NOTIFY authChanged)
    Q_PROPERTY(QString authMessage READ authMessage NOTIFY authChanged)
    Q_PROPERTY(FailureKind authFailure READ authFailure NOTIFY authChanged)
    Q_PROPERTY(LoadState tasksState READ tasksState NOTIFY tasksStateChanged)
    Q_PROPERTY(int taskCount READ taskCount NOTIFY tasksChanged)
    Q_PROPERTY(bool isProofSession READ isProofSession CONSTANT)
public:
    enum class AuthKind { Authenticated, Failed, LoggedOut, CheckingStoredSession, Authenticating, NeedsPhonePairing };
    Q_ENUM(AuthKind)
    // Why a sign-in failed, where the pages treat it differently: the relay
    // refused the stored token (signed out); could not be asked (the token
    // stays and restoring it may be tried again); or answered the check with
    // a refusal that does not end the session (a daemon token it does not
    // know: its words are shown, the token stays and the check may be tried
    // again).
    enum class FailureKind { Other, SessionExpired, RelayUnreachable, RelayRefused };
    Q_ENUM(FailureKind)

    struct AuthState {
        AuthKind kind = AuthKind::LoggedOut;
        QString name;                  // Authenticated
        std::optional<QString> email;  // Authenticated
        RelayFailure message;          // Failed
        FailureKind failure = FailureKind::Other;  // Failed
        static AuthState authenticated(const QString &name, const std::optional<QString> &email)
        {
            return {AuthKind::Authenticated, name, email, {}, FailureKind::Other};
        }
        static AuthState failed(const RelayFailure &message, FailureKind failure = FailureKind::Other)
        {
            return {AuthKind::Failed, {}, {}, message, failure};
        }
        static AuthState of(AuthKind kind) { return {kind, {}, {}, {}, FailureKind::Other}; }
        bool operator==(const AuthState &) const = default;
    };

    // The web sign-in steps, replaceable for tests: Apple returns the relay's
    // account token, Google an ID token. They throw the coordinators' errors.
    using AppleSignIn = std::function<QCoro::Task<QString>()>;
    using GoogleSignIn = std::function<QCoro::Task<QString>()>;

    // Texts the pages show.
    static QString sessionExpiredText();
    static QString daemonVerificationFailedText();
    static QString unreachableText();

    // A web sign-in's browser flow may take this long.
    static constexpr std::chrono::milliseconds webSignInTimeout = std::chrono::minutes(10);
    // What the finishing sequence may take after a sign-in's own wait: the
    // relay requests, the daemon's vouch and the task list, each bounded.
    static constexpr std::chrono::milliseconds finishingBound = std::chrono::minutes(5);

    RelayAccountStore(QUrl baseURL, RelayClient::Credential credential, AccountSession &session,
                      QObject *parent = nullptr);
    ~RelayAccountStore() override;

    const AuthState &auth() const { return m_auth; }
    AuthKind authKind() const { return m_auth.kind; }
    QString authName() const { return m_auth.name; }
    QString authEmail() const { return m_auth.email.value_or(QString()); }
    QString authMessage() const { return m_auth.message.text(); }
    FailureKind authFailure() const { return m_auth.failure; }
    const QList<RelayTaskItem> &tasks() const { return m_tasks; }
    int taskCount() const { return int(m_tasks.size()); }
    const LoadState &tasksState() const { return m_tasksState; }
    bool isProofSession() const { return m_isProofSession; }
    // How long the sign-in or session check begun last may still run, at most.
    std::chrono::milliseconds remainingBound() const;
    const QUrl &baseURL() const { return m_baseURL; }
    const RelayClient::Credential &credential() const { return m_credential; }

    // Each returns at once; the relay work runs on.
    Q_INVOKABLE void restoreStoredSession();
    Q_INVOKABLE void recheckAfterLocalPairing();
    Q_INVOKABLE void login(const QString &username, const QString &password);
    Q_INVOKABLE void registerAccount(const QString &email, const QString &password, const QString &confirmPassword);
    Q_INVOKABLE void signInWithApple();
    Q_INVOKABLE void signInWithGoogle();
    Q_INVOKABLE void logout();
    Q_INVOKABLE void sessionExpired();
    Q_INVOKABLE void clearFailure();
    QCoro::Task<> refreshTasks();

    // The same operations, awaitable (tests and callers that need the end).
    QCoro::Task<> restoreStoredSessionAsync();
    QCoro::Task<> loginAsync(QString username, QString password);
    QCoro::Task<> registerAsync(QString email, QString password, QString confirmPassword);
    QCoro::Task<> signInWithAppleAsync();
    QCoro::Task<> signInWithGoogleAsync();

    static std::optional<QString> registrationValidationError(const QString &email, const QString &password,
                                                              const QString &confirmPassword);
    static QString registrationErrorMessage(int status, const QString &serverMessage);
    static QString enrollmentRateLimitMessage(const QString &errorMessage);
    // The same, kept to be worded when shown.
    static std::optional<RelayFailure> registrationProblem(const QString &email, const QString &password,
                                                           const QString &confirmPassword);
    static RelayFailure registrationRefusal(int status, const QString &serverMessage);
    static RelayFailure enrollmentRateLimit(const QString &errorMessage);

    // Collaborators and timing, replaceable for tests.
    void setAppleSignIn(AppleSignIn signIn) { m_appleSignIn = std::move(signIn); }
    void setGoogleSignIn(GoogleSignIn signIn) { m_googleSignIn = std::move(signIn); }
    void setVouchTiming(std::chrono::milliseconds deadline, std::chrono::milliseconds interval)
    {
        m_vouchDeadline = deadline;
        m_vouchInterval = interval;
    }

Q_SIGNALS:
    void authChanged();
    void tasksChanged();
    void tasksStateChanged();

private:
    RelayClient client() const;
    AccountSession &session() const { return m_session; }
    void setAuth(const AuthState &auth);
    void setTasksState(const LoadState &state);
    void signOutLocally(const AuthState &auth);
    void dropWorkUnderWay(const AuthState &auth);
    void accountSessionChanged();
    void beginOperation(std::chrono::milliseconds ownWait);
    // What a browser sign-in has reached when its provider's steps end.
    struct WebSignInReach {
        bool tokenKept = false;
        std::optional<RelayClient::Account> account;
    };
    template <typename Steps>
    QCoro::Task<> signInThroughBrowser(std::chrono::milliseconds limit, Steps steps);
    QCoro::Task<> finishSignIn(RelayClient::Account account, bool automatic, CancellationToken signOut);
    QCoro::Task<bool> waitForLocalDaemonVouch(QString requestId, int64_t userId, CancellationToken cancel);

    AuthState m_auth;
    QList<RelayTaskItem> m_tasks;
    LoadState m_tasksState;
    bool m_isProofSession = false;
    QUrl m_baseURL;
    RelayClient::Credential m_credential;
    bool m_isRestoringStoredSession = false;
    bool m_recheckRequested = false;
    bool m_signingOutLocally = false;
    // Cancelled by every sign-out: ends a wait for the local daemon's vouch
    // and drops the outcome of the sign-ins begun before it.
    CancellationToken m_signOutToken;
    QDeadlineTimer m_settleDeadline{0};

    AccountSession &m_session;
    AppleSignIn m_appleSignIn;
    GoogleSignIn m_googleSignIn;
    std::chrono::milliseconds m_vouchDeadline{30000};
    std::chrono::milliseconds m_vouchInterval{2000};
};
