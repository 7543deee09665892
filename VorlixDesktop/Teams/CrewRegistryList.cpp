/*
 * Turns the registry's JSON text into crews, each with its members, through nested lambdas that
 * return nothing as soon as their reader is not ok.
 */
#include "CrewRegistryList.h"

#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

std::optional<CrewRegistryList> CrewRegistryList::fromJson(const QByteArray &text)
{
    const auto object = JsonReader::parseObject(text);
    if (!object)
        return std::nullopt;
    JsonReader reader(*object);
    CrewRegistryList list;
    list.crews = reader.requiredList<Crew>("crews", [](JsonReader &r) -> std::optional<Crew> {
        Crew crew;
        crew.crewId = r.requiredString("crewId");
        crew.project = r.requiredString("project");
        crew.displayName = r.optionalString("displayName");
        crew.managerPaneId = r.requiredString("managerPaneId");
        crew.managerModel = r.optionalString("managerModel");
        crew.workerModel = r.optionalString("workerModel");
        crew.lifecycle = r.optionalString("lifecycle");
        crew.members = r.requiredList<Member>("members", [](JsonReader &m) -> std::optional<Member> {
            Member member;
            member.paneId = m.requiredString("paneId");
            member.role = m.optionalString("role");
            member.model = m.optionalString("model");
            // Checked before the member is handed back, so one without a paneId is not returned
            // half filled; the crew lambda does the same after its members.
            if (!m.ok())
                return std::nullopt;
            return member;
        });
        if (!r.ok())
            return std::nullopt;
        return crew;
    });
    // The last gate: the caller gets the finished list or nullopt, and no shortened list in
    // between.
    if (!reader.ok())
        return std::nullopt;
    return list;
}
