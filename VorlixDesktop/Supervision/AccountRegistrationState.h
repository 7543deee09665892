#pragma once

#include <RelayClientCore/RelayMacRecoveryCandidate.h>

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// Where the registration of this Mac with the signed-in account stands. A
// failure carries its text for the user; a required replacement carries the
// account's Macs this one may replace.
class AccountRegistrationState {
    Q_GADGET
    QML_VALUE_TYPE(accountRegistrationState)
    // "idle", "registering", "active", "failed", "replaceNeeded" or "revoked".
    Q_PROPERTY(QString kind READ kindName)
    Q_PROPERTY(QString message READ message)
    // [{id, machineName, lastSeenAt}] (absent names and times are empty texts).
    Q_PROPERTY(QVariantList candidates READ candidatesValue)
public:
    enum class Kind { idle, registering, active, failed, replaceNeeded, revoked };

    AccountRegistrationState() = default;
    static AccountRegistrationState idle() { return AccountRegistrationState(Kind::idle); }
    static AccountRegistrationState registering() { return AccountRegistrationState(Kind::registering); }
    static AccountRegistrationState active() { return AccountRegistrationState(Kind::active); }
    static AccountRegistrationState revoked() { return AccountRegistrationState(Kind::revoked); }
    static AccountRegistrationState failed(const QString &message);
    static AccountRegistrationState replaceNeeded(const QList<RelayMacRecoveryCandidate> &candidates);

    Kind kind() const { return m_kind; }
    QString kindName() const;
    // The text of a failure; empty otherwise.
    const QString &message() const { return m_message; }
    // The Macs of a required replacement; empty otherwise.
    const QList<RelayMacRecoveryCandidate> &candidates() const { return m_candidates; }
    QVariantList candidatesValue() const;

    bool operator==(const AccountRegistrationState &) const = default;

private:
    explicit AccountRegistrationState(Kind kind) : m_kind(kind) {}

    Kind m_kind = Kind::idle;
    QString m_message;
    QList<RelayMacRecoveryCandidate> m_candidates;
};

Q_DECLARE_METATYPE(AccountRegistrationState)
