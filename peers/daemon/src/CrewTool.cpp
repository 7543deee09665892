/*
 * Turns command lines into JSON requests, sends them over the daemon's control socket and prints
 * the answer as one line. The crew and agentGroup functions check the shape of the arguments, and
 * ask does the exchange and maps its result to an exit code; a small callback words each success.
 * Listing the registry is the exception, as it makes no request. Checks here cover presence and
 * number format, while ranges and names are left to CrewWorkshop.
 */
#include "CrewTool.h"

#include "ControlRequest.h"
#include "CrewRegistryFile.h"
#include "DaemonPaths.h"

#include <QHash>
#include <functional>
#include <optional>
#include "ToolStreams.h"

#include <QTextStream>

namespace {

using ToolStreams::kUsage;
// Making panes waits on tmux for each of them.
constexpr int kRequestTimeoutMs = 30000;

using ToolStreams::err;
using ToolStreams::out;

// Returns the exit code as well, so a caller can print the help and leave in one statement. Both
// command families share the text.
int crewUsage()
{
    err(QStringLiteral("usage: vorlix crew create --project P --size N --model M [--task T] [--agent KIND]\n"
                       "       vorlix crew add-worker --crew ID --count N\n"
                       "       vorlix crew registry-list\n"
                       "       vorlix crew route -- TEAM TASK [BRIEF]\n"
                       "       vorlix crew complete -- TEAM PANE\n"
                       "       vorlix agent-group create --count N --model KIND [--name NAME]\n"
                       "       vorlix agent-group add --window W --count N --model KIND\n"));
    return kUsage;
}

// "--name value" pairs; none when an option is unknown or lacks its value.
std::optional<QHash<QString, QString>> options(const QStringList &args, const QStringList &known)
{
    QHash<QString, QString> values;
    // Steps over name and value together. For "--size 3 --model" the second round has i = 2, and i
    // + 1 reaches the size of 3, so the whole line is refused. An option given twice keeps its
    // last value.
    for (qsizetype i = 0; i < args.size(); i += 2) {
        if (!known.contains(args[i]) || i + 1 >= args.size())
            return std::nullopt;
        values.insert(args[i], args[i + 1]);
    }
    return values;
}

std::optional<int> number(const QString &text)
{
    // Empty text fails to convert, as does "3x". Callers rely on this: a missing option reads as
    // an empty string and so comes out as no number.
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

int ask(const QString &zav, const nlohmann::json &args, const std::function<QString(const nlohmann::json &)> &success)
{
    // Blocks for up to 30 seconds, so the time to make all the panes has to fit in it.
    const CommandOutcome reply = ControlRequest::send(DaemonPaths::controlSocket(), zav, args, kRequestTimeoutMs);
    if (!reply.ok) {
        err(QStringLiteral("vorlix: %1\n").arg(reply.error));
        return 1;
    }
    // A request can be carried and still be refused: the reply then holds "ok": false and its own
    // reason. A reply without "ok" counts as success. The object check comes first because value()
    // throws on other JSON types.
    if (reply.data.is_object() && reply.data.value("ok", true) == false) {
        err(QStringLiteral("vorlix: %1\n").arg(QString::fromStdString(reply.data.value("error", std::string("refused")))));
        return 1;
    }
    out(success(reply.data) + QLatin1Char('\n'));
    return 0;
}

QString panesText(const nlohmann::json &data)
{
    // Entries that are not strings are passed over; ["%4", "%5"] becomes "%4 %5", and a reply
    // without the list gives an empty text.
    QStringList panes;
    if (data.contains("panes") && data["panes"].is_array()) {
        for (const auto &pane : data["panes"])
            if (pane.is_string())
                panes << QString::fromStdString(pane.get<std::string>());
    }
    return panes.join(QLatin1Char(' '));
}

// The success callback for route and complete, whose sentence is already worded by
// CrewRouterState.
QString message(const nlohmann::json &data)
{
    return QString::fromStdString(data.value("message", std::string()));
}

} // namespace

namespace CrewTool {

int crew(const QStringList &a)
{
    if (a.isEmpty())
        return crewUsage();
    const QString sub = a[0];
    const QStringList rest = a.mid(1);
    // Reads the registry through CrewRegistryFile, without a control request. The listing is
    // printed as it comes, with no newline added.
    if (sub == QLatin1String("registry-list") && rest.isEmpty()) {
        out(QString::fromUtf8(CrewRegistryFile::listing()));
        return 0;
    }
    if (sub == QLatin1String("create")) {
        const auto o = options(rest, {QStringLiteral("--project"), QStringLiteral("--size"), QStringLiteral("--model"),
                                      QStringLiteral("--task"), QStringLiteral("--agent")});
        // A missing --size is not tested here because number() refuses the empty text below.
        if (!o || !o->contains(QStringLiteral("--project")) || !o->contains(QStringLiteral("--model")))
            return crewUsage();
        const auto size = number(o->value(QStringLiteral("--size")));
        if (!size)
            return crewUsage();
        nlohmann::json args{{"action", "create"},
                            {"project", o->value(QStringLiteral("--project")).toStdString()},
                            {"size", *size},
                            {"model", o->value(QStringLiteral("--model")).toStdString()}};
        // Optional keys are sent only when given, so that CrewWorkshop::create applies its own
        // defaults: no first task, and "claude" as the agent.
        if (o->contains(QStringLiteral("--task")))
            args["task"] = o->value(QStringLiteral("--task")).toStdString();
        if (o->contains(QStringLiteral("--agent")))
            args["agent"] = o->value(QStringLiteral("--agent")).toStdString();
        return ask(QStringLiteral("crew"), args, [](const nlohmann::json &data) {
            return QStringLiteral("Agent team %1 created: %2")
                .arg(QString::fromStdString(data.value("crewId", std::string())), panesText(data));
        });
    }
    if (sub == QLatin1String("add-worker")) {
        const auto o = options(rest, {QStringLiteral("--crew"), QStringLiteral("--count")});
        // The options are tested before they are used, since this line runs ahead of the usage
        // check below.
        const auto count = o ? number(o->value(QStringLiteral("--count"))) : std::nullopt;
        if (!o || !o->contains(QStringLiteral("--crew")) || !count)
            return crewUsage();
        return ask(QStringLiteral("crew"),
                   {{"action", "add-worker"}, {"crewId", o->value(QStringLiteral("--crew")).toStdString()}, {"count", *count}},
                   [](const nlohmann::json &data) { return QStringLiteral("Added workers: %1").arg(panesText(data)); });
    }
    // The "--" is required, not optional. What follows is taken by position, so a task or brief
    // that starts with a hyphen stays plain text.
    if ((sub == QLatin1String("route") || sub == QLatin1String("complete")) && !rest.isEmpty()
        && rest[0] == QLatin1String("--")) {
        const QStringList values = rest.mid(1);
        // With two values, value(2) is past the end and yields an empty brief. The router script
        // passes three each time, the last possibly empty.
        if (sub == QLatin1String("route") && (values.size() == 2 || values.size() == 3))
            return ask(QStringLiteral("crew"),
                       {{"action", "route"},
                        {"crewId", values[0].toStdString()},
                        {"taskId", values[1].toStdString()},
                        {"brief", values.value(2).toStdString()}},
                       message);
        if (sub == QLatin1String("complete") && values.size() == 2)
            return ask(QStringLiteral("crew"),
                       {{"action", "complete"}, {"crewId", values[0].toStdString()}, {"paneId", values[1].toStdString()}},
                       message);
    }
    // A known subcommand with the wrong number of values also ends up here.
    return crewUsage();
}

int agentGroup(const QStringList &a)
{
    if (a.isEmpty())
        return crewUsage();
    const QString sub = a[0];
    const QStringList rest = a.mid(1);
    if (sub == QLatin1String("create")) {
        const auto o = options(rest, {QStringLiteral("--count"), QStringLiteral("--model"), QStringLiteral("--name")});
        const auto count = o ? number(o->value(QStringLiteral("--count"))) : std::nullopt;
        // For a group, --model carries the agent kind that CrewWorkshop checks and marks the panes
        // with.
        if (!o || !count || !o->contains(QStringLiteral("--model")))
            return crewUsage();
        nlohmann::json args{{"action", "create"}, {"count", *count}, {"model", o->value(QStringLiteral("--model")).toStdString()}};
        // Without a name, CrewWorkshop::createGroup titles the window after the agent kind.
        if (o->contains(QStringLiteral("--name")))
            args["name"] = o->value(QStringLiteral("--name")).toStdString();
        return ask(QStringLiteral("agent-group"), args, [](const nlohmann::json &data) {
            return QStringLiteral("Agent group %1 created: %2")
                .arg(QString::fromStdString(data.value("windowId", std::string())), panesText(data));
        });
    }
    if (sub == QLatin1String("add")) {
        // All three options are needed; the window id is sent unchecked, as its form is tested on
        // the other side.
        const auto o = options(rest, {QStringLiteral("--window"), QStringLiteral("--count"), QStringLiteral("--model")});
        const auto count = o ? number(o->value(QStringLiteral("--count"))) : std::nullopt;
        if (!o || !count || !o->contains(QStringLiteral("--window")) || !o->contains(QStringLiteral("--model")))
            return crewUsage();
        return ask(QStringLiteral("agent-group"),
                   {{"action", "add"},
                    {"windowId", o->value(QStringLiteral("--window")).toStdString()},
                    {"count", *count},
                    {"model", o->value(QStringLiteral("--model")).toStdString()}},
                   [](const nlohmann::json &data) { return QStringLiteral("Added agents: %1").arg(panesText(data)); });
    }
    return crewUsage();
}

} // namespace CrewTool
