/*
 * Builds the text of the unit line by line. The command word and the environment assignments go
 * through quoted(), while the two path settings have just their percent signs doubled.
 */
#include "SystemdUnit.h"

#include <QRegularExpression>

namespace SystemdUnit {

QString quoted(const QString &word, bool isCommand)
{
    QString out = word;
    // systemd expands % specifiers in both kinds of word, but $ variables only in a command line;
    // doubled, they stand for themselves.
    out.replace(QLatin1Char('%'), QStringLiteral("%%"));
    if (isCommand)
        out.replace(QLatin1Char('$'), QStringLiteral("$$"));
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9/._+:@%$=,-]+$"));
    if (plain.match(out).hasMatch())
        return out;
    // The backslash goes first, or those added for quotes and line feeds would be doubled too. The
    // word a "b becomes "a \"b".
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    out.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString text(const QString &binaryPath, const QString &vorlixHome, const QString &tokenFile, const QString &tmuxSocketFolder,
             const QString &requiredPath)
{
    QString t;
    t += QStringLiteral("# Written by `vorlix daemon install-service`.\n");
    t += QStringLiteral("[Unit]\nDescription=Vorlix daemon\n");
    if (!requiredPath.isEmpty()) {
        QString required = requiredPath;
        required.replace(QLatin1Char('%'), QStringLiteral("%%"));
        t += QStringLiteral("ConditionPathExists=%1\n").arg(required);
    }
    t += QStringLiteral("\n");
    t += QStringLiteral("[Service]\nType=simple\n");
    t += QStringLiteral("ExecStart=%1 daemon start\n").arg(quoted(binaryPath, true));
    t += QStringLiteral("Restart=always\nRestartSec=2\n");
    // Name and value are quoted together, so that a home folder with a space stays one assignment.
    t += QStringLiteral("Environment=%1\n").arg(quoted(QStringLiteral("VORLIX_HOME=") + vorlixHome, false));
    t += QStringLiteral("Environment=%1\n").arg(quoted(QStringLiteral("MOSSY_LANTERN_HOME=") + vorlixHome, false));
    if (!tmuxSocketFolder.isEmpty())
        t += QStringLiteral("Environment=%1\n").arg(quoted(QStringLiteral("TMUX_TMPDIR=") + tmuxSocketFolder, false));
    QString file = tokenFile;
    file.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // The leading minus lets the service start when the file does not exist.
    t += QStringLiteral("EnvironmentFile=-%1\n").arg(file);
    t += QStringLiteral("\n[Install]\nWantedBy=default.target\n");
    return t;
}

} // namespace SystemdUnit
