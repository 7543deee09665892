/*
 * Writes the text of a bash script that tries the daemon at one path and, if that fails, moves the
 * previous executable back and starts it. Both paths go in as quoted shell variables, so the fixed
 * body never holds them directly.
 */
#include "RestartTransaction.h"

namespace RestartTransaction {

const char *const kMarker = "vorlix daemon restart transaction";

QString shellQuoted(const QString &text)
{
    QString out = text;
    // Ends the quoted text, adds an escaped quote and opens the quotes again: it's becomes
    // 'it'\''s'.
    out.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

QString script(const QString &daemonBin, const QString &previousBin)
{
    QString s;
    s += QStringLiteral("#!/bin/bash\n");
    s += QStringLiteral("# %1\n").arg(QString::fromLatin1(kMarker));
    s += QStringLiteral("set -u\n");
    s += QStringLiteral("daemon_bin=%1\n").arg(shellQuoted(daemonBin));
    s += QStringLiteral("previous_bin=%1\n").arg(shellQuoted(previousBin));
    // The previous executable is deleted only after the new one has passed both commands. A
    // successful restore still exits with 1, because the new daemon failed.
    s += QStringLiteral(
        "echo \"restart: starting the daemon from $daemon_bin\"\n"
        "if \"$daemon_bin\" --version >/dev/null 2>&1 && \"$daemon_bin\" daemon install-service; then\n"
        "  echo \"restart: the new daemon answers\"\n"
        "  rm -f -- \"$previous_bin\"\n"
        "  exit 0\n"
        "fi\n"
        "echo \"restart: the new daemon did not come up; restoring the previous executable\"\n"
        "if [ -f \"$previous_bin\" ]; then\n"
        "  if mv -f -- \"$previous_bin\" \"$daemon_bin\"; then\n"
        "    \"$daemon_bin\" daemon install-service || echo \"restart: the previous daemon did not come up either\"\n"
        "  else\n"
        "    echo \"restart: could not restore $previous_bin\"\n"
        "  fi\n"
        "else\n"
        "  echo \"restart: no previous executable at $previous_bin\"\n"
        "fi\n"
        "exit 1\n");
    return s;
}

} // namespace RestartTransaction
