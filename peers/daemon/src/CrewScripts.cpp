/*
 * Builds two small bash scripts and puts them on disk as the command-line entry to the crew
 * commands. Both texts begin with the same preamble, which picks the binary to run, and then hand
 * their arguments to it with exec, so the tool's exit status becomes the script's. Installing
 * compares before it writes, so repeating it with the same binary path leaves good files
 * untouched.
 */
#include "CrewScripts.h"

#include "DaemonPaths.h"

#include <Platform/AtomicFileWriter.h>

#include <QFile>

namespace {

// The path as one single-quoted shell word.
QString quoted(const QString &path)
{
    // A single quote cannot be escaped inside single quotes, so each one closes the word, adds an
    // escaped quote and reopens it: it's becomes 'it'\''s'.
    QString text = path;
    text.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString preamble(const QString &fallbackBinary)
{
    // Under set -u an unset variable ends the script, hence the ":-" defaults here and in the case
    // lines.
    return QStringLiteral("#!/bin/bash\n"
                          "# Installed by the Vorlix daemon; rewritten when it starts.\n"
                          "set -u\n"
                          "impl=\"${VORLIX_CREW_IMPL_BIN:-}\"\n"
                          "if [ -z \"$impl\" ] || [ ! -x \"$impl\" ]; then impl=%1; fi\n")
        .arg(quoted(fallbackBinary));
}

bool installOne(const QString &path, const QString &text, QString *error)
{
    QFile existing(path);
    // The execute bit is checked too, so a file with the right text that cannot be run is written
    // again.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == text.toUtf8()
        && (existing.permissions() & QFileDevice::ExeOwner))
        return true;
    const auto written = AtomicFileWriter::write(path, text.toUtf8(), 0755, 0700);
    if (!written && error)
        *error = written.errorText;
    return bool(written);
}

} // namespace

namespace CrewScripts {

QString registryScript(const QString &fallbackBinary)
{
    return preamble(fallbackBinary)
        + QStringLiteral("case \"${1:-}\" in\n"
                         "  list) exec \"$impl\" crew registry-list ;;\n"
                         "  *) echo \"usage: crew-registry.sh list\" >&2; exit 64 ;;\n"
                         "esac\n");
}

QString routerScript(const QString &fallbackBinary)
{
    // The count in $# includes the subcommand, so 3 means two values after it. A missing brief is
    // passed on as an empty argument.
    return preamble(fallbackBinary)
        + QStringLiteral("case \"${1:-}\" in\n"
                         "  route)\n"
                         "    [ $# -ge 3 ] || { echo \"usage: crew-router.sh route <team> <task> [brief]\" >&2; exit 64; }\n"
                         "    exec \"$impl\" crew route -- \"$2\" \"$3\" \"${4:-}\" ;;\n"
                         "  complete)\n"
                         "    [ $# -ge 3 ] || { echo \"usage: crew-router.sh complete <team> <pane>\" >&2; exit 64; }\n"
                         "    exec \"$impl\" crew complete -- \"$2\" \"$3\" ;;\n"
                         "  *) echo \"usage: crew-router.sh route|complete ...\" >&2; exit 64 ;;\n"
                         "esac\n");
}

bool install(const QString &fallbackBinary, QString *error)
{
    const QString folder = DaemonPaths::crewBinFolder();
    // The second script is not tried when the first fails, so the error text belongs to the first
    // failure.
    return installOne(folder + QStringLiteral("/crew-registry.sh"), registryScript(fallbackBinary), error)
        && installOne(folder + QStringLiteral("/crew-router.sh"), routerScript(fallbackBinary), error);
}

} // namespace CrewScripts
