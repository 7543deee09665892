/*
 * Hashes the data and compares the full digest with the pinned one.
 */
#include "EnvProvisionerCore.h"

#include <QCryptographicHash>

namespace EnvProvisionerCore {

QString sha256Hex(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

VerificationResult verifyChecksum(const QByteArray &data, const QString &pinnedSHA256)
{
    const QString computed = sha256Hex(data);
    if (computed == pinnedSHA256)
        return VerificationResult::verified();
    // Just the first 12 characters of each digest are kept for reporting; the decision above used
    // the whole strings.
    return VerificationResult::mismatch(computed.left(12), pinnedSHA256.left(12));
}

} // namespace EnvProvisionerCore
