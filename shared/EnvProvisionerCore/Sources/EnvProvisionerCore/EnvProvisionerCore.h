#pragma once

#include "VerificationResult.h"

#include <QByteArray>
#include <QString>

// The checksum test that stands between a downloaded installer script and
// running it. Pure: it downloads, stores and runs nothing.
namespace EnvProvisionerCore {

// SHA-256 of `data` as 64 lowercase hexadecimal characters.
QString sha256Hex(const QByteArray &data);

// `verified` only when the digest of `data` equals `pinnedSHA256` exactly (no
// case folding, no trimming, no prefix match).
VerificationResult verifyChecksum(const QByteArray &data, const QString &pinnedSHA256);

} // namespace EnvProvisionerCore
