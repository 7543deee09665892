#pragma once

#include "DeviceLoad.h"
#include "DeviceRelayAccess.h"

#include <Foundation/LoadState.h>
#include <Foundation/RelayFailure.h>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

// The pairing code another computer joins the signed-in account with: asked
// of the relay with the account's stored token, shown until Done. A reply
// that a newer request or Done overtook is dropped. Main thread only.
class PairCodeStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the DeviceApprovalStore")
    Q_PROPERTY(DeviceLoad::PairCodeKind pairCodeState READ pairCodeKind NOTIFY pairCodeStateChanged)
    Q_PROPERTY(QString pairCode READ pairCode NOTIFY pairCodeStateChanged)
    Q_PROPERTY(RelayFailure pairCodeFailure READ pairCodeFailure NOTIFY pairCodeStateChanged)
    // The request as the section's load: loading, failed, else loaded (the
    // offer and the code are the page's own).
    Q_PROPERTY(LoadState pairCodeLoad READ pairCodeLoad NOTIFY pairCodeStateChanged)
public:
    struct PairCodeState {
        DeviceLoad::PairCodeKind kind = DeviceLoad::PairCodeKind::Idle;
        QString code;       // Ready: the code as the user types it
        QString expiresAt;  // Ready: the relay's expiry, as sent
        RelayFailure failure;  // Failed
        static PairCodeState of(DeviceLoad::PairCodeKind kind) { return {kind, {}, {}, {}}; }
        static PairCodeState ready(const QString &code, const QString &expiresAt)
        {
            return {DeviceLoad::PairCodeKind::Ready, code, expiresAt, {}};
        }
        static PairCodeState failed(const RelayFailure &failure) { return {DeviceLoad::PairCodeKind::Failed, {}, {}, failure}; }
        bool operator==(const PairCodeState &) const = default;
    };

    explicit PairCodeStore(const DeviceRelayAccess &relay, QObject *parent = nullptr);

    const PairCodeState &pairCodeState() const { return m_pairCode; }
    DeviceLoad::PairCodeKind pairCodeKind() const { return m_pairCode.kind; }
    QString pairCode() const { return m_pairCode.code; }
    const RelayFailure &pairCodeFailure() const { return m_pairCode.failure; }
    LoadState pairCodeLoad() const;

    QCoro::Task<> requestPairCodeAsync();
    Q_INVOKABLE void requestPairCode();
    // Done on the code panel: back to the idle panel (a reply still on its way is dropped).
    Q_INVOKABLE void dismissPairCode();

Q_SIGNALS:
    void pairCodeStateChanged();

private:
    void setPairCode(const PairCodeState &state);

    const DeviceRelayAccess &m_relay;
    PairCodeState m_pairCode;
    quint64 m_pairGeneration = 0;
};
