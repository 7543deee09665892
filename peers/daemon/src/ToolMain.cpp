/*
 * Maps a command line to one handler and returns that handler's exit status. run() compares the
 * leading words and passes on what follows them; forms without options are matched as whole lists,
 * so an extra word makes them fail. The pane list and the attach report are made here, both from
 * the same "list-panes" request to the daemon's control socket. A command line that matches no
 * form ends in the usage text and status 64.
 */
#include "ToolMain.h"

#include "ActivityCommands.h"
#include "ControlRequest.h"
#include "CrewTool.h"
#include "DaemonPaths.h"
#include "DaemonRunner.h"
#include "ManifestUninstall.h"
#include "MaintenanceCommands.h"
#include "PairingCommands.h"
#include "RestartTransaction.h"
#include "ServiceManager.h"
#include "SkillsSync.h"
#include "StorageClean.h"

#include "ToolStreams.h"

#include <QTextStream>

namespace {

using ToolStreams::kUsage;

using ToolStreams::err;
using ToolStreams::out;

// Writes to standard error, so a script reading standard output never takes the usage text for a
// result, and returns the status so that callers can write `return usage()`.
int usage()
{
    err(QStringLiteral(
        "usage: vorlix --version\n"
        "       vorlix daemon run|start|status|stop|install-service|remove-service\n"
        "       vorlix daemon install-service --at-login\n"
        "       vorlix daemon supervise [--background]\n"
        "       vorlix daemon restart-transaction --daemon-bin PATH --previous-bin PATH\n"
        "       vorlix daemon auto-attach [--json]\n"
        "       vorlix daemon pair|apply-qr-token --relay-url URL [--force]\n"
        "       vorlix panes --json\n"
        "       vorlix skills sync\n"
        "       vorlix uninstall --dry-run --json [--remove-local-data]\n"
        "       vorlix uninstall --execute --confirm PLAN_ID --json [--remove-local-data]\n"
        "       vorlix activity summary\n"
        "       vorlix update\n"
        "       vorlix crew ... | vorlix agent-group ...   (vorlix crew for their forms)\n"
        "       vorlix clean [--json --progress | --deep --yes]\n"));
    return kUsage;
}

// The two options may come in either order, and a repeated one keeps its last value.
int restartTransaction(const QStringList &args)
{
    QString daemonBin, previousBin;
    for (qsizetype i = 0; i < args.size(); ++i) {
        // The bound check sends a trailing option without a value to usage(). The word after an
        // option is taken as its value whatever it looks like: in "--daemon-bin --previous-bin x"
        // the second word becomes the daemon path, and "x" then ends in usage().
        if (args[i] == QLatin1String("--daemon-bin") && i + 1 < args.size())
            daemonBin = args[++i];
        else if (args[i] == QLatin1String("--previous-bin") && i + 1 < args.size())
            previousBin = args[++i];
        else
            return usage();
    }
    // Catches a missing option as well as one given an empty value.
    if (daemonBin.isEmpty() || previousBin.isEmpty())
        return usage();
    // The script is only printed; running it is left to the caller.
    out(RestartTransaction::script(daemonBin, previousBin));
    return 0;
}

int panesJson()
{
    const auto reply = ControlRequest::send(DaemonPaths::controlSocket(), QStringLiteral("list-panes"));
    if (!reply.ok) {
        err(QStringLiteral("vorlix: %1\n").arg(reply.error));
        return 1;
    }
    // value() throws on JSON that is not an object, hence the test before it. A missing "panes"
    // becomes null and fails the array test below.
    const nlohmann::json panes = reply.data.is_object() ? reply.data.value("panes", nlohmann::json()) : nlohmann::json();
    if (!panes.is_array()) {
        err(QStringLiteral("vorlix: the daemon sent no pane list\n"));
        return 1;
    }
    // An indent of -1 keeps the output on one line. The replace handler swaps invalid UTF-8, which
    // could come from a pane title or path, for U+FFFD, where the default handler would throw.
    out(QString::fromStdString(panes.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)) + QLatin1Char('\n'));
    return 0;
}

int autoAttach(bool json)
{
    // The daemon serves its own tmux server; there is nothing to attach
    // beyond making sure it answers and reporting what it serves.
    const auto reply = ControlRequest::send(DaemonPaths::controlSocket(), QStringLiteral("list-panes"));
    // The conditions run in this order so that data["panes"] is read only once it is known to be
    // there; on constant JSON a missing key is undefined behaviour. Unlike in panesJson(), a good
    // reply without a list counts as 0 panes and still succeeds.
    const int panes = reply.ok && reply.data.is_object() && reply.data.value("panes", nlohmann::json()).is_array()
        ? int(reply.data["panes"].size())
        : 0;
    if (json) {
        // Three panes give {"ok":true,"panes":3}; "error" is added only when the request failed.
        nlohmann::json result{{"ok", reply.ok}, {"panes", panes}};
        if (!reply.ok)
            result["error"] = reply.error.toStdString();
        out(QString::fromStdString(result.dump()) + QLatin1Char('\n'));
    } else {
        // Both outcomes go to standard output, so a script has to tell them apart by the exit
        // status.
        out(reply.ok ? QStringLiteral("The daemon serves %1 pane(s).\n").arg(panes)
                     : QStringLiteral("The daemon is not reachable: %1\n").arg(reply.error));
    }
    return reply.ok ? 0 : 1;
}

} // namespace

namespace ToolMain {

int run(const QStringList &arguments)
{
    const QStringList a = arguments;
    // A bare "daemon" has one word, skips this block and reaches the usage text at the end.
    if (a.size() >= 2 && a[0] == QLatin1String("daemon")) {
        const QString sub = a[1];
        const QStringList rest = a.mid(2);
        // Both words do the same thing; with an argument after them neither matches and usage()
        // answers.
        if ((sub == QLatin1String("run") || sub == QLatin1String("start")) && rest.isEmpty())
            return DaemonRunner::run();
        if (sub == QLatin1String("stop") && rest.isEmpty()) {
            QString message;
            // The status also picks the stream for the message: standard output for 0, standard
            // error for the rest. The service commands below follow the same pattern.
            const int status = ServiceManager::stop(&message);
            (status == 0 ? out : err)(message + QLatin1Char('\n'));
            return status;
        }
        if (sub == QLatin1String("install-service") && (rest.isEmpty() || rest == QStringList{QStringLiteral("--at-login")})) {
            QString message;
            // The condition above lets through only an empty list or the single flag, so a list
            // that is not empty means --at-login.
            const int status = ServiceManager::installService(&message, !rest.isEmpty());
            (status == 0 ? out : err)(message + QLatin1Char('\n'));
            return status;
        }
        if (sub == QLatin1String("remove-service") && rest.isEmpty()) {
            QString message;
            const int status = ServiceManager::removeService(&message);
            (status == 0 ? out : err)(message + QLatin1Char('\n'));
            return status;
        }
        if (sub == QLatin1String("supervise") && rest.isEmpty())
            return ServiceManager::supervise();
        if (sub == QLatin1String("supervise") && rest == QStringList{QStringLiteral("--background")}) {
            QString message;
            const int status = ServiceManager::superviseInBackground(&message);
            (status == 0 ? out : err)(message + QLatin1Char('\n'));
            return status;
        }
        // From here the remaining words are passed on unchecked for restart-transaction, pair and
        // apply-qr-token; auto-attach is still matched exactly.
        if (sub == QLatin1String("restart-transaction"))
            return restartTransaction(rest);
        if (sub == QLatin1String("pair"))
            return PairingCommands::pair(rest);
        if (sub == QLatin1String("apply-qr-token"))
            return PairingCommands::applyQrToken(rest);
        if (sub == QLatin1String("auto-attach") && (rest.isEmpty() || rest == QStringList{QStringLiteral("--json")}))
            return autoAttach(!rest.isEmpty());
        // Ends every "daemon" line not matched above, so none of them reaches the tests below.
        return usage();
    }
    // The whole list is compared, so "panes" without --json falls through to the usage text.
    if (a == QStringList{QStringLiteral("panes"), QStringLiteral("--json")})
        return panesJson();
    if (!a.isEmpty() && a[0] == QLatin1String("clean"))
        return StorageClean::run(a.mid(1));
    if (!a.isEmpty() && a[0] == QLatin1String("crew"))
        return CrewTool::crew(a.mid(1));
    if (!a.isEmpty() && a[0] == QLatin1String("agent-group"))
        return CrewTool::agentGroup(a.mid(1));
    if (a == QStringList{QStringLiteral("skills"), QStringLiteral("sync")})
        return SkillsSync::run();
    if (!a.isEmpty() && a[0] == QLatin1String("uninstall"))
        return ManifestUninstall::run(a.mid(1));
    if (!a.isEmpty() && a[0] == QLatin1String("activity"))
        return ActivityCommands::run(a.mid(1));
    if (!a.isEmpty() && a[0] == QLatin1String("update"))
        return MaintenanceCommands::update(a.mid(1));
    // These three words are known commands in a wrong form, so calling them unknown would mislead.
    // For "foo" the message names it, the usage text follows and the status is 64; an empty
    // command line gets the usage text alone.
    if (!a.isEmpty() && !QStringList{QStringLiteral("daemon"), QStringLiteral("panes"), QStringLiteral("skills")}.contains(a[0]))
        err(QStringLiteral("Unknown command: %1\n").arg(a[0]));
    return usage();
}

} // namespace ToolMain
