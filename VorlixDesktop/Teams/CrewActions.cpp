/*
 * Carries out agent-team commands on the machine a target names. A local target goes to the
 * command-line tool or the control client, another computer to a relay client made for that call,
 * and both paths end in the same success message. Router commands, team removal, loose windows and
 * the agent configuration take no target and use this computer. A non-zero exit, a refusing reply
 * and an exception caught around a request are each turned into the method's failure result.
 */
#include "CrewText.h"
#include "CrewActions.h"

#include "CrewRules.h"

#include <Foundation/RelayFailure.h>
#include <ControlPlaneCore/ControlPlaneClient.h>
#include <Foundation/LanguageManager.h>
#include <TerminalViewerCore/TextRules.h>
#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

#include <QFileInfo>

namespace {

using CrewText::trimmed;


// A rename's reply: "ok" must be there, a boolean, and true.
struct RenameAck {
    bool ok = false;
    // The reader notes a missing or mistyped field instead of returning it, so its state is
    // checked after the read. An "ok" of false is still a readable reply; the rename methods pass
    // it on as their own false.
    static std::optional<RenameAck> read(JsonReader &reader)
    {
        RenameAck ack;
        ack.ok = reader.requiredBool("ok");
        if (!reader.ok())
            return std::nullopt;
        return ack;
    }
};

// A close's reply: "killed" must be there, a text.
struct KillAck {
    // The callers do not use the value; requiring it is what tells a close's reply from some other
    // one.
    QString killed;
    static std::optional<KillAck> read(JsonReader &reader)
    {
        KillAck ack;
        ack.killed = reader.requiredString("killed");
        if (!reader.ok())
            return std::nullopt;
        return ack;
    }
};


// A refusal in the reply's words, else the sentence `fallbackKey` names.
ActionOutcome refused(const std::optional<QString> &error, const QString &fallbackKey)
{
    // The choice rests on whether an error is present, so an error that is present but empty still
    // counts as the reply's words.
    return ActionOutcome::failed(error ? RelayFailure::refusal(*error) : RelayFailure::notice(fallbackKey));
}

} // namespace

// The relay factory is kept rather than a client, and is called anew for each relay request.
CrewActions::CrewActions(std::shared_ptr<ControlPlaneClient> client, CrewCommandRunner runner, RelayClientFactory relay)
    : m_client(std::move(client)), m_runner(std::move(runner)), m_relay(std::move(relay))
{
}

// On exit code 0 the message is left empty, and the calling method fills in its own success
// sentence. On failure the message is complete and callers pass it through as it is.
QCoro::Task<CrewActions::Outcome> CrewActions::runTool(QStringList args, QString fallbackKey, bool checkPresent) const
{
    // The copy lives in the coroutine's frame. After a suspension `this` may be gone, so the code
    // below reads members through `self`; the parameters are taken by value for the same reason.
    const CrewActions self = *this;
    const QString tool = CrewCommandRunner::toolPath(self.m_runner.home());
    // Looking first lets the message name the path that was expected. A directory at that path
    // counts as missing too.
    if (checkPresent && !QFileInfo(tool).isFile())
        co_return Outcome{false, ActionOutcome::failed(QStringLiteral("crew.message.tool_missing"), {tool})};
    // With no script given, the runner starts the tool itself instead of going through bash.
    const CrewRunResult result = co_await self.m_runner.run(std::nullopt, tool, args);
    if (result.exitCode == 0)
        co_return Outcome{true, {}};
    co_return Outcome{false, ActionOutcome::failed(CrewCommandRunner::shortFailure(result, fallbackKey))};
}

QCoro::Task<CrewActions::Outcome> CrewActions::createTeam(MachineTarget target, QString project, int workers,
                                                          QString model, std::optional<QString> task, QString kind) const
{
    const CrewActions self = *this;
    const QString fallback = QStringLiteral("crew.message.create_failed");
    // Built before the branches so that the local and the relay path report success in the same
    // words.
    const ActionOutcome done = ActionOutcome::done(QStringLiteral("crew.message.team_created"), {project, workers, kind, model});
    if (target.isLocal()) {
        QStringList args{QStringLiteral("crew"),   QStringLiteral("create"), QStringLiteral("--project"),
                         project,                  QStringLiteral("--size"), QString::number(workers),
                         QStringLiteral("--model"), model};
        // A task of nothing but white space adds no option here, and other text is trimmed. The
        // relay call below gets the task as it came.
        if (task && !trimmed(*task).isEmpty())
            args << QStringLiteral("--task") << trimmed(*task);
        // "claude" is passed by leaving the option out; another kind, say "x", adds "--agent x".
        if (kind != QLatin1String("claude"))
            args << QStringLiteral("--agent") << kind;
        Outcome outcome = co_await self.runTool(args, fallback, true);
        // The message is replaced on success alone, so a failure keeps the words runTool chose.
        if (outcome.ok)
            outcome.message = done;
        co_return outcome;
    }
    try {
        const CrewCreateResult result =
            co_await self.m_relay().createCrew(target.remoteId(), project, workers, model, task, kind);
        // A reply that arrived but refused is handled here, with its own error text if it has one;
        // a call that threw goes to the handler below.
        if (result.ok)
            co_return Outcome{true, done};
        co_return Outcome{false, refused(result.error, fallback)};
    } catch (...) {
        // The exception has to be picked up inside the handler, since std::current_exception() is
        // null once it is left.
        co_return Outcome{false, ActionOutcome::failed(RelayFailure::from(std::current_exception()))};
    }
}

QCoro::Task<CrewActions::Outcome> CrewActions::createGroup(MachineTarget target, int count, QString kind,
                                                           std::optional<QString> name) const
{
    const CrewActions self = *this;
    const QString fallback = QStringLiteral("crew.message.group_create_failed");
    const ActionOutcome done = ActionOutcome::done(QStringLiteral("crew.message.group_created"), {count, kind});
    if (target.isLocal()) {
        // The arguments come from CrewRules, so the command's form is changed there and not here.
        Outcome outcome = co_await self.runTool(CrewRules::agentGroupCreateArgs(count, kind, name), fallback, true);
        if (outcome.ok)
            outcome.message = done;
        co_return outcome;
    }
    try {
        // The dereference relies on a target that is not local having a remote id; the local case
        // has already returned.
        const CrewCreateResult result = co_await self.m_relay().createAgentGroup(*target.remoteId(), count, kind, name);
        if (result.ok)
            co_return Outcome{true, done};
        co_return Outcome{false, refused(result.error, fallback)};
    } catch (...) {
        co_return Outcome{false, ActionOutcome::failed(RelayFailure::from(std::current_exception()))};
    }
}

// Adds two agents per call on either path. The number stands once in the tool's arguments and once
// in the relay call, so the two must be changed together.
QCoro::Task<CrewActions::Outcome> CrewActions::addToGroup(MachineTarget target, QString windowId, QString kind) const
{
    const CrewActions self = *this;
    const QString fallback = QStringLiteral("crew.message.add_agents_failed");
    if (target.isLocal()) {
        // The tool is not looked for first: a missing one shows as its launch failure.
        Outcome outcome = co_await self.runTool({QStringLiteral("agent-group"), QStringLiteral("add"),
                                                 QStringLiteral("--window"), windowId, QStringLiteral("--count"),
                                                 QStringLiteral("2"), QStringLiteral("--model"), kind},
                                                fallback, false);
        if (outcome.ok)
            outcome.message = ActionOutcome::done(QStringLiteral("window.name.mutation_succeeded"));
        co_return outcome;
    }
    try {
        const CrewCreateResult result = co_await self.m_relay().addToAgentGroup(*target.remoteId(), windowId, kind, 2);
        // The same success key is used as on the local path, so the wording does not depend on
        // where the group runs.
        if (result.ok)
            co_return Outcome{true, ActionOutcome::done(QStringLiteral("window.name.mutation_succeeded"))};
        co_return Outcome{false, refused(result.error, fallback)};
    } catch (...) {
        co_return Outcome{false, ActionOutcome::failed(RelayFailure::from(std::current_exception()))};
    }
}

QCoro::Task<CrewActions::Outcome> CrewActions::addWorkers(MachineTarget target, QString crewId, int count) const
{
    const CrewActions self = *this;
    const QString fallback = QStringLiteral("crew.message.add_worker_failed");
    // The sentence reports the count that was asked for; neither path reads back how many workers
    // were really added.
    const ActionOutcome done = ActionOutcome::done(QStringLiteral("crew.message.workers_added"), {count});
    if (target.isLocal()) {
        Outcome outcome = co_await self.runTool(CrewRules::addWorkersArgs(crewId, count), fallback, true);
        if (outcome.ok)
            outcome.message = done;
        co_return outcome;
    }
    try {
        // The remote id is handed over as it is, without the dereference the group calls make.
        const CrewCreateResult result = co_await self.m_relay().addCrewWorkers(target.remoteId(), crewId, count);
        if (result.ok)
            co_return Outcome{true, done};
        co_return Outcome{false, refused(result.error, fallback)};
    } catch (...) {
        co_return Outcome{false, ActionOutcome::failed(RelayFailure::from(std::current_exception()))};
    }
}

// Both machines are served through a client rather than the tool, so failures arrive as exceptions
// and there is no refusal branch.
QCoro::Task<CrewActions::Outcome> CrewActions::spawnPlainTerminal(MachineTarget target, QString windowName) const
{
    const CrewActions self = *this;
    // An empty name is sent as no name at all, which leaves the naming to the side that makes the
    // terminal.
    const std::optional<QString> name = windowName.isEmpty() ? std::nullopt : std::optional<QString>(windowName);
    try {
        const QString paneId = target.isLocal() ? co_await self.m_client->spawnPersistentPlainTerminal(name)
                                                : co_await self.m_relay().spawnPlainTerminal(name, target.remoteId());
        // The sentence needs a name even when none was sent, so an empty one is shown as the app's
        // default label. The pane id comes from the reply.
        co_return Outcome{true, ActionOutcome::done(QStringLiteral("crew.message.terminal_created"),
                                                    {windowName.isEmpty() ? LanguageManager::text("crew.message.terminal_default_name") : windowName, paneId})};
    } catch (...) {
        co_return Outcome{false, ActionOutcome::failed(RelayFailure::from(std::current_exception()))};
    }
}

// A remote target and a failed fetch give the same empty result, so a caller cannot tell them
// apart.
QCoro::Task<std::optional<ServedModelCatalog>> CrewActions::modelCatalog(MachineTarget target) const
{
    const CrewActions self = *this;
    if (!target.isLocal())
        co_return std::nullopt;
    try {
        // The await stays inside the try block; returning the task unawaited would let its
        // exception pass the handler.
        co_return co_await self.m_client->fetchModelCatalog();
    } catch (...) {
        co_return std::nullopt;
    }
}

// There is no target to choose: the configuration is read from this computer's control client, and
// a failure of any kind gives none.
QCoro::Task<std::optional<std::vector<AgentConfigEntry>>> CrewActions::agentConfig() const
{
    const CrewActions self = *this;
    try {
        co_return co_await self.m_client->fetchAgentConfig();
    } catch (...) {
        co_return std::nullopt;
    }
}

// False stands for a refusal, an unreadable reply and a failed request alike; the reason is
// dropped, so a caller can only say that the rename did not happen.
QCoro::Task<bool> CrewActions::renameGroup(MachineTarget target, QString paneId, QString name) const
{
    const CrewActions self = *this;
    try {
        if (target.isLocal()) {
            // The group is addressed by one of its panes, on this path and on the relay's.
            const RenameAck ack = co_await self.m_client->request<RenameAck>(
                QStringLiteral("agent-group-rename"),
                JSONValue::Object{{QStringLiteral("paneId"), JSONValue(paneId)}, {QStringLiteral("name"), JSONValue(name)}});
            co_return ack.ok;
        }
        const CrewCreateResult result = co_await self.m_relay().renameAgentGroup(*target.remoteId(), paneId, name);
        co_return result.ok;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> CrewActions::renameTeam(MachineTarget target, QString crewId, QString name) const
{
    const CrewActions self = *this;
    try {
        if (target.isLocal()) {
            // Unlike a group's rename, this is an action of the general "crew" request, and the
            // new name travels as "displayName".
            const RenameAck ack = co_await self.m_client->request<RenameAck>(
                QStringLiteral("crew"), JSONValue::Object{{QStringLiteral("action"), JSONValue(QStringLiteral("rename"))},
                                                          {QStringLiteral("crewId"), JSONValue(crewId)},
                                                          {QStringLiteral("displayName"), JSONValue(name)}});
            co_return ack.ok;
        }
        const CrewCreateResult result = co_await self.m_relay().renameCrew(*target.remoteId(), crewId, name);
        co_return result.ok;
    } catch (...) {
        co_return false;
    }
}

// The two paths address the group differently: the local request takes the window id, the relay
// takes the pane id. A caller has to supply both, and each path ignores the other's.
QCoro::Task<CrewActions::Outcome> CrewActions::closeGroup(MachineTarget target, QString windowId, QString paneId) const
{
    const CrewActions self = *this;
    try {
        if (target.isLocal()) {
            // The reply's value is discarded; getting past this await without an exception is the
            // success.
            co_await self.m_client->request<KillAck>(QStringLiteral("kill"),
                                                    JSONValue::Object{{QStringLiteral("windowId"), JSONValue(windowId)}});
            co_return Outcome{true, ActionOutcome::done(QStringLiteral("window.name.mutation_succeeded"))};
        }
        const CrewCreateResult result = co_await self.m_relay().closeAgentGroup(*target.remoteId(), paneId);
        if (result.ok)
            co_return Outcome{true, ActionOutcome::done(QStringLiteral("window.name.mutation_succeeded"))};
        co_return Outcome{false, refused(result.error, QStringLiteral("crew.message.close_group_failed"))};
    } catch (...) {
        co_return Outcome{false, ActionOutcome::failed(RelayFailure::from(std::current_exception()))};
    }
}

// Sends the same "kill" request as closeGroup's local path, with no relay branch, so the window id
// must be one of this computer's.
QCoro::Task<CrewActions::Outcome> CrewActions::closeLooseWindow(QString windowId) const
{
    const CrewActions self = *this;
    try {
        co_await self.m_client->request<KillAck>(QStringLiteral("kill"),
                                                JSONValue::Object{{QStringLiteral("windowId"), JSONValue(windowId)}});
        co_return Outcome{true, ActionOutcome::done(QStringLiteral("crew.message.terminal_closed"))};
    } catch (...) {
        // The failure is wrapped in a sentence that says which step it happened during, where
        // closeGroup shows it bare.
        co_return Outcome{false, ActionOutcome::failed(RelayFailure::from(std::current_exception())
                                                           .during(QStringLiteral("crew.message.close_terminal_failed")))};
    }
}

QCoro::Task<ActionOutcome> CrewActions::removeTeam(QString project, int expected) const
{
    const CrewActions self = *this;
    try {
        const CrewDisbandResult result = co_await self.m_client->disbandCrew(project);
        if (result.ok) {
            // The reply's count wins over the roster's. With no count and 3 expected, the plural
            // sentence says 3; a count of 1 takes the singular, and 0 takes the plural.
            const qint64 removed = result.removed.value_or(expected);
            co_return removed == 1 ? ActionOutcome::done(QStringLiteral("crew.message.removed"), {project})
                                   : ActionOutcome::done(QStringLiteral("crew.message.removed_many"), {project, removed});
        }
        co_return refused(result.error, QStringLiteral("crew.message.remove_failed"));
    } catch (...) {
        co_return ActionOutcome::failed(
            RelayFailure::from(std::current_exception()).during(QStringLiteral("crew.message.remove_failed_detail")));
    }
}

// Runs the router script and prefers what it printed over `success`, which is used when the output
// yields no first line.
QCoro::Task<ActionOutcome> CrewActions::runRouter(QStringList args, ActionOutcome success, QString fallbackKey) const
{
    const CrewActions self = *this;
    const QString script = self.m_runner.home() + QStringLiteral("/crew/bin/crew-router.sh");
    // The path goes in the first argument, so the runner starts bash with the script and the
    // script's arguments after it.
    const CrewRunResult result = co_await self.m_runner.run(script, std::nullopt, args);
    if (result.exitCode != 0)
        co_return ActionOutcome::failed(CrewCommandRunner::shortFailure(result, fallbackKey));
    // Standard output comes first, so its line is the one shown when both streams have text. With
    // empty output and "sent" on the error stream, the joined text is a line break and "sent", and
    // firstLine skips the break.
    QString output = result.stdoutText;
    if (!result.stderrText.isEmpty())
        output += QLatin1Char('\n') + result.stderrText;
    const std::optional<QString> said = CrewCommandRunner::firstLine(output);
    co_return said ? ActionOutcome::said(*said) : success;
}

// The brief is a single list element, so its spaces and line breaks reach the script within one
// argument.
QCoro::Task<ActionOutcome> CrewActions::route(QString crewId, QString taskId, QString brief) const
{
    const CrewActions self = *this;
    co_return co_await self.runRouter({QStringLiteral("route"), crewId, taskId, brief},
                                      ActionOutcome::done(QStringLiteral("crew.message.routed"), {taskId}),
                                      QStringLiteral("crew.message.route_failed"));
}

// The router's verb for this is "complete", and it takes the pane id where route takes a task id.
QCoro::Task<ActionOutcome> CrewActions::stop(QString crewId, QString paneId) const
{
    const CrewActions self = *this;
    co_return co_await self.runRouter({QStringLiteral("complete"), crewId, paneId},
                                      ActionOutcome::done(QStringLiteral("crew.message.stopped"), {paneId}),
                                      QStringLiteral("crew.message.stop_failed"));
}
