/*
 * Permits any path outside a test host, and inside one only paths below the temporary folder.
 */
#include "CredentialAccessGuard.h"

#include <DesktopIsolationCore/VorlixIdentity.h>

#include <QDir>
#include <QFileInfo>

namespace {
// The path with symbolic links resolved in its longest existing prefix.
QString resolved(const QString &path)
{
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString rest;
    // canonicalFilePath is empty for a path that does not exist, so missing trailing parts are cut
    // off one by one and put back afterwards. With /tmp present and /tmp/a missing, /tmp/a/b
    // leaves /tmp in existing and /a/b in rest.
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0) {
            existing = QStringLiteral("/");
            break;
        }
        rest.prepend(existing.mid(slash));
        existing.truncate(slash);
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    return QDir::cleanPath((canonical.isEmpty() ? existing : canonical) + rest);
}
} // namespace

namespace CredentialAccessGuard {

bool isTestProcess() { return VorlixIdentity::isRunningInTestHost(); }

bool isTemporaryURL(const QString &path)
{
    const QString temp = resolved(QDir::tempPath());
    const QString target = resolved(path);
    // The added slash keeps /tmpfoo from matching /tmp, and leaves out the temporary folder
    // itself.
    return target.startsWith(temp + QLatin1Char('/'));
}

bool permits(const QString &path) { return !isTestProcess() || isTemporaryURL(path); }

} // namespace CredentialAccessGuard
