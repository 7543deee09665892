/*
 * Builds the states that carry data and turns a state into values QML can read. Each of the two
 * factories fills only the payload its kind uses, so the other payload stays empty.
 */
#include "AccountRegistrationState.h"

#include <QVariantMap>

AccountRegistrationState AccountRegistrationState::failed(const QString &message)
{
    AccountRegistrationState state(Kind::failed);
    state.m_message = message;
    return state;
}

AccountRegistrationState AccountRegistrationState::replaceNeeded(const QList<RelayMacRecoveryCandidate> &candidates)
{
    AccountRegistrationState state(Kind::replaceNeeded);
    state.m_candidates = candidates;
    return state;
}

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a kind is added.
QString AccountRegistrationState::kindName() const
{
    switch (m_kind) {
    case Kind::idle:
        return QStringLiteral("idle");
    case Kind::registering:
        return QStringLiteral("registering");
    case Kind::active:
        return QStringLiteral("active");
    case Kind::failed:
        return QStringLiteral("failed");
    case Kind::replaceNeeded:
        return QStringLiteral("replaceNeeded");
    case Kind::revoked:
        return QStringLiteral("revoked");
    }
    return {};
}

// A candidate with id 7 and neither name nor time becomes {id: 7, machineName: "", lastSeenAt:
// ""}, so each map has all three keys.
QVariantList AccountRegistrationState::candidatesValue() const
{
    QVariantList list;
    for (const RelayMacRecoveryCandidate &candidate : m_candidates) {
        list.append(QVariantMap{{QStringLiteral("id"), qint64(candidate.id)},
                                {QStringLiteral("machineName"), candidate.machineName.value_or(QString())},
                                {QStringLiteral("lastSeenAt"), candidate.lastSeenAt.value_or(QString())}});
    }
    return list;
}
