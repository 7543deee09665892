#pragma once

// Signs a file as a release is signed: a detached Ed25519 signature made with
// the build's release signing key. The test target defines
// VORLIX_RELEASE_SIGNING_KEY and VORLIX_OPENSSL_TOOL.

#include <QFile>
#include <QProcess>
#include <QString>

namespace ReleaseSigning {

// Writes the signature of `file` to `signature` ("<file>.sig" when empty).
inline bool sign(const QString &file, QString signature = {})
{
    if (signature.isEmpty())
        signature = file + QStringLiteral(".sig");
    QFile::remove(signature);
    QProcess openssl;
    openssl.start(QStringLiteral(VORLIX_OPENSSL_TOOL),
                  {QStringLiteral("pkeyutl"), QStringLiteral("-sign"), QStringLiteral("-rawin"), QStringLiteral("-inkey"),
                   QStringLiteral(VORLIX_RELEASE_SIGNING_KEY), QStringLiteral("-in"), file, QStringLiteral("-out"),
                   signature});
    return openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
}

} // namespace ReleaseSigning
