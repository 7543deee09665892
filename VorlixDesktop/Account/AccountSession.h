#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariant>

#include <QCoroTask>

#include <cstdint>
#include <optional>

class ActiveMachineStore;
class RelaySettings;

// Which account is signed in on this computer, as the stored account token
// names it, and whether the relay has confirmed it in this run. Every change
// of account, sign-out included, is announced by `accountChanged`. Main
// thread only.
class AccountSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY isSignedInChanged)
    // The signed-in account's id (0 while signed out).
    Q_PROPERTY(qint64 accountID READ accountIDValue NOTIFY accountIDChanged)
    Q_PROPERTY(IdentityState identityState READ identityState NOTIFY identityStateChanged)
    Q_PROPERTY(QString identityName READ identityName NOTIFY identityStateChanged)
    Q_PROPERTY(QString identityEmail READ identityEmail NOTIFY identityStateChanged)
public:
    enum class IdentityState { Validated, SignedOut, Checking };
    Q_ENUM(IdentityState)

    struct AccountIdentity {
        QString name;
        std::optional<QString> email;
        bool operator==(const AccountIdentity &) const = default;
    };

    // Derives the account from the stored token. No default constructor: QML
    // takes the app's instance from create().
    AccountSession(RelaySettings &relaySettings, ActiveMachineStore &machines, QObject *parent = nullptr);

    static AccountSession *create(QQmlEngine *, QJSEngine *);

    bool isSignedIn() const { return m_isSignedIn; }
    std::optional<int64_t> accountID() const { return m_accountID; }
    qint64 accountIDValue() const { return m_accountID.value_or(0); }
    IdentityState identityState() const { return m_state; }
    // The confirmed identity (Validated only).
    const std::optional<AccountIdentity> &identity() const { return m_identity; }
    QString identityName() const { return m_identity ? m_identity->name : QString(); }
    QString identityEmail() const { return m_identity ? m_identity->email.value_or(QString()) : QString(); }
    bool isValidatingIdentity() const { return m_isValidating; }

    // Offered the first-Mac bootstrap at the last sign-in (read by registration).
    bool firstMacBootstrapOffered() const { return m_firstMacBootstrapOffered; }
    void setFirstMacBootstrapOffered(bool offered) { m_firstMacBootstrapOffered = offered; }

    // Re-derives the account from the stored token; announces nothing.
    Q_INVOKABLE void refresh();
    // Records a confirmed account. Without an id, the stored token's; when
    // there is none either, the session is signed out.
    void markSignedIn(std::optional<int64_t> accountID, const QString &name, const std::optional<QString> &email);
    // Forgets the account in this session (the token file stays).
    Q_INVOKABLE void markSignedOut();
    // Asks the relay to confirm the stored account once per pending check.
    Q_INVOKABLE void validateStoredIdentity();
    QCoro::Task<> validateStoredIdentityAsync();

    static std::optional<int64_t> storedUserID();

Q_SIGNALS:
    void isSignedInChanged();
    void accountIDChanged();
    void identityStateChanged();
    // Every change of the signed-in account, sign-out included.
    void accountChanged();

private:
    void apply(bool signedIn, std::optional<int64_t> id, IdentityState state,
               std::optional<AccountIdentity> identity);
    RelaySettings &relaySettings() const { return m_relaySettings; }
    ActiveMachineStore &machines() const { return m_machines; }

    RelaySettings &m_relaySettings;
    ActiveMachineStore &m_machines;
    bool m_isSignedIn = false;
    std::optional<int64_t> m_accountID;
    IdentityState m_state = IdentityState::SignedOut;
    std::optional<AccountIdentity> m_identity;
    bool m_isValidating = false;
    bool m_firstMacBootstrapOffered = false;
};
