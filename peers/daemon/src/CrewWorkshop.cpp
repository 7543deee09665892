/*
 * Carries out the agent-team and agent-group commands by driving tmux and keeping the team files
 * in step with it. A request enters through crew, agentGroup or renameGroup, has its arguments
 * checked, and then takes one mutex for the rest of its work, which covers each read, change and
 * write of the registry and router files. Operations that touch tmux first call useMirroredServer,
 * because the helpers use the client it sets. Panes carry their team and kind as tmux options, and
 * the team id among them is what later proves a pane still belongs to a team.
 */
#include "CrewWorkshop.h"

#include "CrewRegistryFile.h"
#include "CrewRouterState.h"
#include "DaemonPaths.h"
#include "StdText.h"
#include "TmuxClient.h"
#include "TmuxSource.h"

#include <Platform/AtomicFileWriter.h>
#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

using nlohmann::json;

namespace {

const QString kSessionName = QStringLiteral("vorlix");
// Bounds the number asked for in one request, not the size of a team or group. Creating a team
// with 9 workers makes 10 panes, as the manager comes on top.
constexpr int kMaxPanesPerCall = 9;

// Starts as an array so that an empty list is sent as [] and not as null.
json textList(const QStringList &texts)
{
    json list = json::array();
    for (const QString &text : texts)
        list.push_back(stdText(text));
    return list;
}

// "Shop API" → "shop-api-3f0c": the project's letters and digits, and a
// random suffix that keeps two teams of one project apart.
QString newCrewId(const QString &project)
{
    // "Shop API" is lowered, its space becomes "-", and the suffix follows. A name with no such
    // letters or digits, such as "++", shrinks to "-" and then to nothing, and falls back to
    // "team".
    QString base = project.toLower();
    base.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
    base.remove(QRegularExpression(QStringLiteral("^-+|-+$")));
    if (base.isEmpty())
        base = QStringLiteral("team");
    // The upper bound is exclusive, so the number runs from 0x1000 to 0xffff and has four hex
    // digits each time. An id is at most 32 + 1 + 4 = 37 characters.
    return base.left(32) + QLatin1Char('-')
        + QString::number(QRandomGenerator::global()->bounded(0x1000, 0x10000), 16);
}

// "claude" passes, while "Claude" and "3x" do not. The name may have up to 24 characters.
bool isAgentKindName(const QString &kind)
{
    static const QRegularExpression re(QStringLiteral("^[a-z][a-z0-9-]{0,23}$"));
    return re.match(kind).hasMatch();
}

// Pane "%12" gets "status-12.json".
QString statusPath(const QString &paneId)
{
    QString name = paneId;
    name.remove(QLatin1Char('%'));
    return DaemonPaths::crewFolder() + QStringLiteral("/status-") + name + QStringLiteral(".json");
}

} // namespace

CrewWorkshop::CrewWorkshop(TmuxSource &source) : m_source(source) {}

// Called at the start of an operation with the mutex held, so that its commands all go to the
// server the source mirrors at that moment. Using m_tmux before the first call would read an empty
// value.
void CrewWorkshop::useMirroredServer()
{
    m_tmux.emplace(m_source.client());
}

// Opens a window in the shared session and returns its first pane, starting the session if needed.
// A caller must go by the returned value: error may hold the text of an earlier try even when a
// later one worked.
std::optional<QString> CrewWorkshop::spawnWindow(const TmuxClient &tmux, const QString &windowName, QString *error)
{
    const QString home = TmuxClient::formatLiteral(QDir::homePath());
    QStringList nameArgs;
    if (!windowName.isEmpty())
        nameArgs << QStringLiteral("-n") << TmuxClient::formatLiteral(windowName);
    // The "=" asks tmux for exactly this session, where a bare name could also match a longer one
    // that begins with it. The trailing ":" leaves the window index to tmux.
    const QStringList windowArgs = QStringList{QStringLiteral("new-window"), QStringLiteral("-P"), QStringLiteral("-F"),
                                               QStringLiteral("#{pane_id}"), QStringLiteral("-c"), home,
                                               QStringLiteral("-t"), QLatin1Char('=') + kSessionName + QLatin1Char(':')}
                                   + nameArgs;
    // Detached, since no terminal is attached to the daemon's call; the 120 by 40 size gives the
    // panes room to be split before a client connects.
    const QStringList sessionArgs = QStringList{QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-P"),
                                                QStringLiteral("-F"), QStringLiteral("#{pane_id}"), QStringLiteral("-c"),
                                                home, QStringLiteral("-x"), QStringLiteral("120"), QStringLiteral("-y"),
                                                QStringLiteral("40"), QStringLiteral("-s"), kSessionName}
                                    + nameArgs;
    auto attempt = [&](const QStringList &args) -> std::optional<QString> {
        const auto r = tmux.run(args);
        if (!r.ok) {
            *error = r.error;
            return std::nullopt;
        }
        // With -P and -F tmux prints just the new pane's id and a newline. The text is checked
        // because it becomes the target of later commands.
        const QString id = QString::fromUtf8(r.output).trimmed();
        if (!TmuxClient::isPaneId(id)) {
            *error = QStringLiteral("tmux did not report the new pane");
            return std::nullopt;
        }
        return id;
    };
    // Succeeds at once when the session exists. The failure is not examined, since a missing
    // session is the expected one.
    if (auto id = attempt(windowArgs))
        return id;
    if (auto id = attempt(sessionArgs))
        return id;
    return attempt(windowArgs);  // another request made the session meanwhile
}

CommandOutcome CrewWorkshop::crew(const QString &action, const json &args)
{
    if (action == QLatin1String("create"))
        return create(args);
    if (action == QLatin1String("add-worker"))
        return addWorkers(args);
    if (action == QLatin1String("disband"))
        return disband(args);
    if (action == QLatin1String("rename"))
        return rename(args);
    if (action == QLatin1String("route"))
        return route(args);
    if (action == QLatin1String("complete"))
        return complete(args);
    // The echoed name is cut to 40 characters to keep the reply short.
    return CommandOutcome::failure(QStringLiteral("unknown crew action: %1").arg(action.left(40)));
}

CommandOutcome CrewWorkshop::agentGroup(const QString &action, const json &args)
{
    if (action == QLatin1String("create"))
        return createGroup(args);
    if (action == QLatin1String("add"))
        return addToGroup(args);
    return CommandOutcome::failure(QStringLiteral("unknown agent-group action: %1").arg(action.left(40)));
}

// The -p scope ties the option to this one pane, so it goes when the pane closes. A later pane
// with the same id starts without the mark, which is what killPanes depends on.
void CrewWorkshop::setPaneOption(const QString &paneId, const QString &name, const QString &value)
{
    m_tmux->run({QStringLiteral("set-option"), QStringLiteral("-p"), QStringLiteral("-t"), paneId, name, value});
}

// The target may be a pane or a window id: create passes the manager's pane, and tmux resolves it
// to the window that holds it.
void CrewWorkshop::setWindowOption(const QString &target, const QString &name, const QString &value)
{
    m_tmux->run({QStringLiteral("set-option"), QStringLiteral("-w"), QStringLiteral("-t"), target, name, value});
}

void CrewWorkshop::killPanes(const QStringList &paneIds, const QString &crewId)
{
    // An empty crewId skips the mark check, which suits panes made moments ago in the same
    // request. When an id is given, a pane that cannot be asked yields an empty mark and is left
    // alone.
    for (const QString &pane : paneIds) {
        // A team's pane is known by its mark: a pane of that id on another
        // server, or one that took a closed pane's id, is not the team's.
        if (!crewId.isEmpty()
            && m_tmux->paneFormat(pane, QStringLiteral("#{@vorlix-crew-id}")).value_or(QString()) != crewId)
            continue;
        m_tmux->run({QStringLiteral("kill-pane"), QStringLiteral("-t"), pane});
    }
}

// A new pane starts as "idle". The file is one compact line, replaced as a whole if an older pane
// with this number left one behind.
void CrewWorkshop::writeStatus(const QString &paneId, const QString &role, const QString &model)
{
    const json status{{"paneId", stdText(paneId)}, {"role", stdText(role)}, {"model", stdText(model)}, {"state", "idle"}};
    AtomicFileWriter::write(statusPath(paneId), QByteArray::fromStdString(status.dump()) + '\n', 0600, 0700);
}

void CrewWorkshop::removeStatus(const QString &paneId)
{
    QFile::remove(statusPath(paneId));
}

// Adds count panes to the anchor's window, or none: if one split fails, those already made are
// closed. The anchor itself stays, so a caller that created it must close it. A count of 0 returns
// an empty list, not a failure, as long as the anchor exists.
std::optional<QStringList> CrewWorkshop::splitPanes(const QString &anchorPane, int count, QString *error)
{
    const auto anchor = m_tmux->pane(anchorPane, error);
    if (!anchor)
        return std::nullopt;
    const QString home = TmuxClient::formatLiteral(QDir::homePath());
    QStringList made;
    for (int i = 0; i < count; ++i) {
        // Targets the window rather than the anchor pane, and -d keeps the active pane as it was.
        const auto r = m_tmux->run({QStringLiteral("split-window"), QStringLiteral("-d"), QStringLiteral("-P"),
                                   QStringLiteral("-F"), QStringLiteral("#{pane_id}"), QStringLiteral("-c"), home,
                                   QStringLiteral("-t"), anchor->windowId});
        const QString id = QString::fromUtf8(r.output).trimmed();
        // Tells a failed command apart from one that ran but printed something other than a pane
        // id.
        if (!r.ok || !TmuxClient::isPaneId(id)) {
            *error = r.ok ? QStringLiteral("tmux did not report the new pane") : r.error;
            killPanes(made);
            return std::nullopt;
        }
        made << id;
        // Tiled after every split, so the next one has room.
        m_tmux->run({QStringLiteral("select-layout"), QStringLiteral("-t"), anchor->windowId, QStringLiteral("tiled")});
    }
    return made;
}

CommandOutcome CrewWorkshop::create(const json &args)
{
    JsonReader reader(args);
    const QString project = reader.requiredString("project").trimmed();
    // Counts workers only: a size of 3 gives one manager and three workers.
    const int64_t size = reader.requiredInt("size", 1, kMaxPanesPerCall);
    const QString model = reader.requiredString("model");
    const QString task = reader.optionalString("task").value_or(QString()).trimmed();
    const QString agent = reader.optionalString("agent").value_or(QStringLiteral("claude"));
    // One test after all the fields are read is enough, because the reader remembers a failure.
    if (!reader.ok())
        return CommandOutcome::invalidArguments(reader.error());
    if (project.isEmpty())
        return CommandOutcome::failure(QStringLiteral("a project name is required"));
    if (!isAgentKindName(agent))
        return CommandOutcome::failure(QStringLiteral("unknown agent kind"));

    // Taken only after the arguments pass, then held to the end, so no other request can change
    // the registry between the read and the write below.
    QMutexLocker lock(&m_mutex);
    useMirroredServer();
    QString error;
    // The cut to 80 characters applies to the window title; the team keeps the full project name,
    // which disband compares.
    const auto manager = spawnWindow(*m_tmux, project.left(80), &error);
    if (!manager)
        return CommandOutcome::failure(QStringLiteral("tmux: %1").arg(error));
    const auto workers = splitPanes(*manager, int(size), &error);
    if (!workers) {
        // splitPanes has already closed its own panes, so just the manager is left to undo.
        killPanes({*manager});
        return CommandOutcome::failure(QStringLiteral("tmux: %1").arg(error));
    }
    CrewTeam team;
    team.crewId = newCrewId(project);
    team.project = project;
    team.managerPaneId = *manager;
    team.managerModel = model;
    team.workerModel = model;
    team.agentKind = agent;
    team.members.push_back({*manager, QStringLiteral("manager"), model});
    for (const QString &pane : *workers)
        team.members.push_back({pane, QStringLiteral("worker"), model});

    // Otherwise tmux would retitle the window after whatever program runs in it.
    setWindowOption(*manager, QStringLiteral("automatic-rename"), QStringLiteral("off"));
    for (const CrewTeam::Member &member : team.members) {
        setPaneOption(member.paneId, QStringLiteral("@vorlix-crew-id"), team.crewId);
        setPaneOption(member.paneId, QStringLiteral("@vorlix-crew-role"), member.role);
        setPaneOption(member.paneId, QStringLiteral("@vorlix-agent-kind"), agent);
        setPaneOption(member.paneId, QStringLiteral("@vorlix-model"), model);
        writeStatus(member.paneId, member.role, model);
    }
    // Read again for each request, with the new team appended, so teams already in the file are
    // kept.
    std::vector<CrewTeam> teams = CrewRegistryFile::read();
    teams.push_back(team);
    if (!CrewRegistryFile::write(teams, &error)) {
        // Without a registry entry nothing could find these panes as a team again, so they are
        // closed.
        killPanes(QStringList{*manager} + *workers);
        return CommandOutcome::failure(error);
    }
    if (!task.isEmpty()) {
        // The first task seeds the manager.
        CrewRouterState router;
        // Keyed by the manager's pane, so taskLabel shows it as "seed: " and the task. The workers
        // have no entry and stay free for route.
        router.assignments.insert(*manager, QStringLiteral("seed"));
        // The id is passed empty, so the tag comes from the task's words alone: "deploy the site"
        // gives "deploy".
        router.tasks.insert(QStringLiteral("seed"), {task, CrewRouterState::tagFor({}, task), QStringLiteral("assigned")});
        router.write(team.crewId, &error);
    }
    return CommandOutcome::success(
        {{"ok", true}, {"crewId", stdText(team.crewId)}, {"panes", textList(QStringList{*manager} + *workers)}});
}

CommandOutcome CrewWorkshop::addWorkers(const json &args)
{
    JsonReader reader(args);
    const QString crewId = reader.requiredString("crewId");
    const int64_t count = reader.requiredInt("count", 1, kMaxPanesPerCall);
    if (!reader.ok())
        return CommandOutcome::invalidArguments(reader.error());
    QMutexLocker lock(&m_mutex);
    useMirroredServer();
    std::vector<CrewTeam> teams = CrewRegistryFile::read();
    // Points into teams, so the members added below are part of what is written. The vector itself
    // must not grow while this iterator is in use.
    const auto team = std::find_if(teams.begin(), teams.end(), [&](const CrewTeam &t) { return t.crewId == crewId; });
    if (team == teams.end())
        return CommandOutcome::failure(QStringLiteral("unknown agent team: %1").arg(crewId.left(80)));
    QString error;
    // The manager's pane is the anchor, so its window decides where the new workers appear, even
    // if it was moved.
    const auto workers = splitPanes(team->managerPaneId, int(count), &error);
    if (!workers)
        return CommandOutcome::failure(QStringLiteral("the team's window is gone: %1").arg(error));
    // New workers take the kind and model stored when the team was created; the request cannot
    // choose others.
    for (const QString &pane : *workers) {
        setPaneOption(pane, QStringLiteral("@vorlix-crew-id"), team->crewId);
        setPaneOption(pane, QStringLiteral("@vorlix-crew-role"), QStringLiteral("worker"));
        setPaneOption(pane, QStringLiteral("@vorlix-agent-kind"), team->agentKind);
        setPaneOption(pane, QStringLiteral("@vorlix-model"), team->workerModel);
        writeStatus(pane, QStringLiteral("worker"), team->workerModel);
        team->members.push_back({pane, QStringLiteral("worker"), team->workerModel});
    }
    if (!CrewRegistryFile::write(teams, &error))
        return CommandOutcome::failure(error);
    return CommandOutcome::success({{"ok", true}, {"crewId", stdText(crewId)}, {"panes", textList(*workers)}});
}

// Works by project and not by team id, so one call can end several teams. With teams for shop,
// blog and shop, disbanding "shop" keeps the blog team and reports 2 removed.
CommandOutcome CrewWorkshop::disband(const json &args)
{
    JsonReader reader(args);
    const QString project = reader.requiredString("project");
    if (!reader.ok())
        return CommandOutcome::invalidArguments(reader.error());
    QMutexLocker lock(&m_mutex);
    useMirroredServer();
    std::vector<CrewTeam> teams = CrewRegistryFile::read();
    std::vector<CrewTeam> kept;
    int removed = 0;
    for (const CrewTeam &team : teams) {
        if (team.project != project) {
            kept.push_back(team);
            continue;
        }
        ++removed;
        QStringList panes;
        for (const CrewTeam::Member &member : team.members) {
            panes << member.paneId;
            removeStatus(member.paneId);
        }
        // Passes the team's id so that only panes still bearing its mark are closed; the registry
        // may name ids that now belong to something else.
        killPanes(panes, team.crewId);
        QFile::remove(CrewRouterState::path(team.crewId));
    }
    // Nothing matched, so the registry is not rewritten. The refusal travels inside a successful
    // outcome, and CrewTool's ask reads such an "ok": false as an error as well.
    if (removed == 0)
        return CommandOutcome::success(
            {{"type", "crew-disband"}, {"ok", false}, {"error", stdText(QStringLiteral("no agent team for project \u201C%1\u201D").arg(project.left(80)))}});
    QString error;
    if (!CrewRegistryFile::write(kept, &error))
        return CommandOutcome::success({{"type", "crew-disband"}, {"ok", false}, {"error", stdText(error)}});
    return CommandOutcome::success({{"type", "crew-disband"}, {"ok", true}, {"removed", removed}});
}

// Changes the registry's display name alone. It needs no tmux client, and the window title,
// project and id stay as they are.
CommandOutcome CrewWorkshop::rename(const json &args)
{
    JsonReader reader(args);
    const QString crewId = reader.requiredString("crewId");
    const QString name = reader.requiredString("displayName").trimmed();
    if (!reader.ok())
        return CommandOutcome::invalidArguments(reader.error());
    QMutexLocker lock(&m_mutex);
    std::vector<CrewTeam> teams = CrewRegistryFile::read();
    const auto team = std::find_if(teams.begin(), teams.end(), [&](const CrewTeam &t) { return t.crewId == crewId; });
    // A refusal the reply itself carries, as the daemon's rename answers do.
    if (team == teams.end())
        return CommandOutcome::success({{"ok", false}, {"error", stdText(QStringLiteral("unknown agent team: %1").arg(crewId.left(80)))}});
    // A blank name clears the display name instead of storing an empty one.
    team->displayName = name.isEmpty() ? std::nullopt : std::optional<QString>(name.left(80));
    QString error;
    if (!CrewRegistryFile::write(teams, &error))
        return CommandOutcome::success({{"ok", false}, {"error", stdText(error)}});
    return CommandOutcome::success({{"ok", true}});
}

CommandOutcome CrewWorkshop::route(const json &args)
{
    JsonReader reader(args);
    const QString crewId = reader.requiredString("crewId");
    const QString taskId = reader.requiredString("taskId").trimmed();
    const QString brief = reader.optionalString("brief").value_or(QString());
    if (!reader.ok())
        return CommandOutcome::invalidArguments(reader.error());
    if (taskId.isEmpty())
        return CommandOutcome::failure(QStringLiteral("a task id is required"));
    // Covers the router file too: two tasks routed at once would otherwise both see the same free
    // worker.
    QMutexLocker lock(&m_mutex);
    const std::vector<CrewTeam> teams = CrewRegistryFile::read();
    const auto team = std::find_if(teams.begin(), teams.end(), [&](const CrewTeam &t) { return t.crewId == crewId; });
    if (team == teams.end())
        return CommandOutcome::failure(QStringLiteral("unknown agent team: %1").arg(crewId.left(80)));
    // Only workers are offered, in the order they joined, so earlier ones are filled first and the
    // manager gets no routed task here.
    QStringList workers;
    for (const CrewTeam::Member &member : team->members) {
        if (member.role == QLatin1String("worker"))
            workers << member.paneId;
    }
    CrewRouterState router = CrewRouterState::read(crewId);
    QString error;
    // The id is cut before the router sees it, so two ids that agree in their first 120 characters
    // count as the same task.
    const auto message = router.route(taskId.left(120), brief.left(2000), workers, &error);
    if (!message)
        return CommandOutcome::failure(error);
    // The sentence goes back only once the change is on disk, so a reported assignment is one that
    // later requests will find.
    if (!router.write(crewId, &error))
        return CommandOutcome::failure(error);
    return CommandOutcome::success({{"ok", true}, {"message", stdText(*message)}});
}

CommandOutcome CrewWorkshop::complete(const json &args)
{
    JsonReader reader(args);
    const QString crewId = reader.requiredString("crewId");
    const QString paneId = reader.requiredString("paneId");
    if (!reader.ok())
        return CommandOutcome::invalidArguments(reader.error());
    QMutexLocker lock(&m_mutex);
    const std::vector<CrewTeam> teams = CrewRegistryFile::read();
    // Only the team's existence matters here; whether the pane holds a task is decided by the
    // router's assignments.
    if (std::none_of(teams.begin(), teams.end(), [&](const CrewTeam &t) { return t.crewId == crewId; }))
        return CommandOutcome::failure(QStringLiteral("unknown agent team: %1").arg(crewId.left(80)));
    // The next queued task is handed out in this same step, so the reply can name it.
    CrewRouterState router = CrewRouterState::read(crewId);
    QString error;
    const auto message = router.complete(paneId, &error);
    if (!message)
        return CommandOutcome::failure(error);
    if (!router.write(crewId, &error))
        return CommandOutcome::failure(error);
    return CommandOutcome::success({{"ok", true}, {"message", stdText(*message)}});
}

CommandOutcome CrewWorkshop::createGroup(const json &args)
{
    JsonReader reader(args);
    const int64_t count = reader.requiredInt("count", 1, kMaxPanesPerCall);
    // The field called "model" holds an agent kind here, hence the check by isAgentKindName.
    const QString kind = reader.requiredString("model");
    const QString name = reader.optionalString("name").value_or(QString()).trimmed();
    if (!reader.ok())
        return CommandOutcome::invalidArguments(reader.error());
    if (!isAgentKindName(kind))
        return CommandOutcome::failure(QStringLiteral("unknown agent kind"));
    QMutexLocker lock(&m_mutex);
    useMirroredServer();
    QString error;
    const auto first = spawnWindow(*m_tmux, name.isEmpty() ? kind : name.left(80), &error);
    if (!first)
        return CommandOutcome::failure(QStringLiteral("tmux: %1").arg(error));
    // The count includes the first pane: 3 means this one and two splits, and 1 means no split at
    // all.
    const auto rest = splitPanes(*first, int(count) - 1, &error);
    if (!rest) {
        killPanes({*first});
        return CommandOutcome::failure(QStringLiteral("tmux: %1").arg(error));
    }
    const QStringList panes = QStringList{*first} + *rest;
    setWindowOption(*first, QStringLiteral("automatic-rename"), QStringLiteral("off"));
    // These two options mark the window as a group and hold its creation time in milliseconds
    // since 1970. They sit on the window, so panes added later need no copy.
    setWindowOption(*first, QStringLiteral("@vorlix-window-kind"), QStringLiteral("group"));
    setWindowOption(*first, QStringLiteral("@vorlix-group-created-at"),
                    QString::number(QDateTime::currentMSecsSinceEpoch()));
    for (const QString &pane : panes)
        setPaneOption(pane, QStringLiteral("@vorlix-agent-kind"), kind);
    // Looked up because spawnWindow returns only the pane. If the pane has gone by now, the reply
    // still succeeds, with an empty window id.
    const auto window = m_tmux->pane(*first);
    return CommandOutcome::success({{"ok", true},
                                    {"windowId", stdText(window ? window->windowId : QString())},
                                    {"panes", textList(panes)}});
}

CommandOutcome CrewWorkshop::addToGroup(const json &args)
{
    JsonReader reader(args);
    const QString windowId = reader.requiredString("windowId");
    const int64_t count = reader.requiredInt("count", 1, kMaxPanesPerCall);
    const QString kind = reader.requiredString("model");
    if (!reader.ok())
        return CommandOutcome::invalidArguments(reader.error());
    if (!TmuxClient::isWindowId(windowId))
        return CommandOutcome::failure(QStringLiteral("invalid window id"));
    if (!isAgentKindName(kind))
        return CommandOutcome::failure(QStringLiteral("unknown agent kind"));
    QMutexLocker lock(&m_mutex);
    useMirroredServer();
    const auto r = m_tmux->run({QStringLiteral("list-panes"), QStringLiteral("-t"), windowId, QStringLiteral("-F"),
                               QStringLiteral("#{pane_id}")});
    // Any pane of the window will do as an anchor, so the first line is taken: "%7\n%8\n" gives
    // "%7".
    const QString anchor = QString::fromUtf8(r.output).section(QLatin1Char('\n'), 0, 0).trimmed();
    if (!r.ok || !TmuxClient::isPaneId(anchor))
        return CommandOutcome::failure(QStringLiteral("window not found: %1").arg(windowId));
    QString error;
    const auto added = splitPanes(anchor, int(count), &error);
    if (!added)
        return CommandOutcome::failure(QStringLiteral("tmux: %1").arg(error));
    // Only the added panes are marked, so a group can mix kinds and the older panes keep theirs.
    for (const QString &pane : *added)
        setPaneOption(pane, QStringLiteral("@vorlix-agent-kind"), kind);
    return CommandOutcome::success({{"ok", true}, {"windowId", stdText(windowId)}, {"panes", textList(*added)}});
}

CommandOutcome CrewWorkshop::renameGroup(const json &args)
{
    JsonReader reader(args);
    const QString paneId = reader.requiredString("paneId");
    const QString name = reader.requiredString("name").trimmed();
    if (!reader.ok())
        return CommandOutcome::invalidArguments(reader.error());
    // From here on refusals are carried in the reply as "ok": false, while malformed arguments
    // above fail the command itself.
    if (!TmuxClient::isPaneId(paneId) || name.isEmpty())
        return CommandOutcome::success({{"ok", false}, {"error", "a pane id and a name are required"}});
    QMutexLocker lock(&m_mutex);
    useMirroredServer();
    // Finds the window through any of its panes, so the caller need not know the window id.
    const auto pane = m_tmux->pane(paneId);
    if (!pane)
        return CommandOutcome::success({{"ok", false}, {"error", stdText(QStringLiteral("pane not found: %1").arg(paneId))}});
    const auto r = m_tmux->run({QStringLiteral("rename-window"), QStringLiteral("-t"), pane->windowId,
                               TmuxClient::formatLiteral(name.left(80))});
    if (!r.ok)
        return CommandOutcome::success({{"ok", false}, {"error", stdText(r.error)}});
    // Turned off after the rename so that the chosen title stays.
    setWindowOption(pane->windowId, QStringLiteral("automatic-rename"), QStringLiteral("off"));
    return CommandOutcome::success({{"ok", true}});
}

// Builds the lookup from the files alone, without asking tmux, so a pane that has closed is still
// listed until its team is disbanded. The router file is read once per team, not per member. If
// two teams name the same pane, the later one in the registry wins, and a pane without a task gets
// an empty label.
QHash<QString, CrewWorkshop::PaneFacts> CrewWorkshop::paneFacts()
{
    QMutexLocker lock(&m_mutex);
    QHash<QString, PaneFacts> facts;
    for (const CrewTeam &team : CrewRegistryFile::read()) {
        const CrewRouterState router = CrewRouterState::read(team.crewId);
        for (const CrewTeam::Member &member : team.members)
            facts.insert(member.paneId, {team.crewId, team.project, router.taskLabel(member.paneId)});
    }
    return facts;
}
