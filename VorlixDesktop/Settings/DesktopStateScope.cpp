/*
 * Decides at start-up where an instance may keep its state, or why it may not start. resolve()
 * tries its rules in a fixed order and works from its arguments alone, creating no folder itself.
 * The refusal text is built from the same key names that resolve() looks up, so the two stay in
 * step.
 */
#include "DesktopStateScope.h"

#include <QDir>

// Order is precedence: with both VORLIX_HOME and SMOKE_HOME set, the former is used.
const QStringList &DesktopStateScope::aliasHomeKeys()
{
    static const QStringList keys{QStringLiteral("VORLIX_HOME"), QStringLiteral("MOSSY_LANTERN_HOME"),
                                  QStringLiteral("VORLIX_DEBUG_DIR"), QStringLiteral("SMOKE_HOME")};
    return keys;
}

QString DesktopStateScope::blockedMessage()
{
    return QStringLiteral("VorlixDesktop refuses to start: this is a non-production instance (DEBUG build or not "
                          "launched from ~/Applications/VorlixDesktop.AppImage) and no isolated state directory was set.\n\n"
                          "Set ONE of these environment variables to a scratch directory before launching, so this "
                          "instance never touches the owner's real data in $XDG_DATA_HOME:\n  ")
        + QLatin1String(canonicalKey) + QStringLiteral(" (canonical \u2014 points directly at the state dir)\n  ")
        + aliasHomeKeys().join(QStringLiteral(", "))
        + QStringLiteral(" (aliases \u2014 get a desktop-state/ subdir appended)");
}

DesktopStateScope::Resolution DesktopStateScope::resolve(const QProcessEnvironment &environment, bool isTest,
                                                         qint64 pid, bool isProductionBuild,
                                                         const QString &temporaryFolder)
{
    // The pid keeps test processes running side by side apart: 42 in /tmp gives
    // /tmp/vorlix-desktop-test-42.
    if (isTest)
        return Resolution::allow(
            test(QDir(temporaryFolder).filePath(QStringLiteral("vorlix-desktop-test-") + QString::number(pid))));
    const QString canonical = environment.value(QLatin1String(canonicalKey));
    if (!canonical.isEmpty())
        return Resolution::allow(isolated(canonical));
    for (const QString &key : aliasHomeKeys()) {
        const QString home = environment.value(key);
        if (!home.isEmpty())
            return Resolution::allow(isolated(QDir(home).filePath(QStringLiteral("desktop-state"))));
    }
    // Checked after the environment, so even a production build can be redirected.
    if (isProductionBuild)
        return Resolution::allow(production());
    return Resolution::block(blockedMessage());
}
