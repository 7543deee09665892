#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// Where the QR pairing stands: a code is being asked for, a code is shown
// (its payload and expiry), the request or the pairing failed (a text key
// and its values, worded when read), the code ran out, or the phone paired
// this computer.
class PairQRPhase {
    Q_GADGET
    QML_VALUE_TYPE(pairQRPhase)
    // "loading", "ready", "failed", "expired" or "paired".
    Q_PROPERTY(QString kind READ kindName)
    Q_PROPERTY(QString qrPayload READ qrPayload)
    Q_PROPERTY(QString message READ message)
public:
    enum class Kind { loading, ready, failed, expired, paired };

    PairQRPhase() = default;
    static PairQRPhase loading() { return PairQRPhase(Kind::loading); }
    static PairQRPhase ready(const QString &qrPayload, const QDateTime &expiresAt)
    {
        PairQRPhase phase(Kind::ready);
        phase.m_qrPayload = qrPayload;
        phase.m_expiresAt = expiresAt;
        return phase;
    }
    static PairQRPhase failed(const QString &messageKey, const QVariantList &values = {})
    {
        PairQRPhase phase(Kind::failed);
        phase.m_messageKey = messageKey;
        phase.m_messageValues = values;
        return phase;
    }
    static PairQRPhase expired() { return PairQRPhase(Kind::expired); }
    static PairQRPhase paired() { return PairQRPhase(Kind::paired); }

    Kind kind() const { return m_kind; }
    QString kindName() const;
    const QString &qrPayload() const { return m_qrPayload; }
    const QDateTime &expiresAt() const { return m_expiresAt; }
    // The failure in the language of the moment ("" unless failed).
    QString message() const;
    bool operator==(const PairQRPhase &) const = default;

private:
    explicit PairQRPhase(Kind kind) : m_kind(kind) {}

    Kind m_kind = Kind::loading;
    QString m_qrPayload;
    QDateTime m_expiresAt;
    QString m_messageKey;
    QVariantList m_messageValues;
};

Q_DECLARE_METATYPE(PairQRPhase)
