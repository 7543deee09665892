/*
 * Converts the crew registry between CrewTeam values and JSON text. Reading fills in defaults for
 * absent optional fields, while the stored file and the printed listing share one team serialiser,
 * so both have the same keys. Nothing is cached: each read or listing opens the file again.
 */
#include "CrewRegistryFile.h"

#include "DaemonPaths.h"

#include <Platform/AtomicFileWriter.h>
#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

#include <QFile>

using nlohmann::json;

namespace {

json teamJson(const CrewTeam &team)
{
    json members = json::array();
    for (const CrewTeam::Member &m : team.members)
        members.push_back({{"paneId", m.paneId.toStdString()}, {"role", m.role.toStdString()}, {"model", m.model.toStdString()}});
    json j{{"crewId", team.crewId.toStdString()},
           {"project", team.project.toStdString()},
           {"managerPaneId", team.managerPaneId.toStdString()},
           {"managerModel", team.managerModel.toStdString()},
           {"workerModel", team.workerModel.toStdString()},
           {"agentKind", team.agentKind.toStdString()},
           {"lifecycle", team.lifecycle.toStdString()},
           {"members", members}};
    // An unset display name is left out rather than written as null or empty, so it is unset again
    // when read back.
    if (team.displayName)
        j["displayName"] = team.displayName->toStdString();
    return j;
}

// Only the ids, project and member list are required. A team lacking "agentKind" and "lifecycle"
// reads as "claude" and "persistent", and the next write stores those values explicitly.
std::optional<CrewTeam> readTeam(JsonReader &r)
{
    CrewTeam team;
    team.crewId = r.requiredString("crewId");
    team.project = r.requiredString("project");
    team.displayName = r.optionalString("displayName");
    team.managerPaneId = r.requiredString("managerPaneId");
    team.managerModel = r.optionalString("managerModel").value_or(QString());
    team.workerModel = r.optionalString("workerModel").value_or(QString());
    team.agentKind = r.optionalString("agentKind").value_or(QStringLiteral("claude"));
    team.lifecycle = r.optionalString("lifecycle").value_or(QStringLiteral("persistent"));
    // A member needs only its pane id: {"paneId": "x"} becomes a "worker" with an empty model.
    team.members = r.requiredList<CrewTeam::Member>("members", [](JsonReader &m) -> std::optional<CrewTeam::Member> {
        CrewTeam::Member member;
        member.paneId = m.requiredString("paneId");
        member.role = m.optionalString("role").value_or(QStringLiteral("worker"));
        member.model = m.optionalString("model").value_or(QString());
        if (!m.ok())
            return std::nullopt;
        return member;
    });
    if (!r.ok())
        return std::nullopt;
    return team;
}

} // namespace

namespace CrewRegistryFile {

QString path()
{
    return DaemonPaths::crewFolder() + QStringLiteral("/registry.json");
}

std::vector<CrewTeam> read()
{
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Reads at most 8 MiB. Text that does not parse gives the same empty list as a missing file,
    // so callers cannot tell the two apart.
    const auto object = JsonReader::parseObject(file.read(8 * 1024 * 1024));
    if (!object)
        return {};
    JsonReader reader(*object, JsonReader::Mode::Lenient);
    return reader.requiredList<CrewTeam>("crews", readTeam);
}

// Replaces the whole registry: a team absent from the argument is gone from the file afterwards.
// The error pointer may be null and is set only on failure.
bool write(const std::vector<CrewTeam> &teams, QString *error)
{
    json crews = json::array();
    for (const CrewTeam &team : teams)
        crews.push_back(teamJson(team));
    const QByteArray text = QByteArray::fromStdString(json{{"crews", crews}}.dump(2)) + '\n';
    const auto written = AtomicFileWriter::write(path(), text, 0600, 0700);
    if (!written && error)
        *error = written.errorText;
    return bool(written);
}

// Rebuilt from the parsed teams instead of copied from the file, so defaults appear, unknown keys
// vanish and the output is one compact line, unlike the indented file.
QByteArray listing()
{
    json crews = json::array();
    for (const CrewTeam &team : read())
        crews.push_back(teamJson(team));
    return QByteArray::fromStdString(json{{"crews", crews}}.dump()) + '\n';
}

} // namespace CrewRegistryFile
