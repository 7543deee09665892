/*
 * Turns the uninstall tool's JSON reply into an UninstallPlan: decode parses the text into one
 * object, and read takes the keys from it through a JsonReader. The reader carries a failed key
 * along, so a single ok() after the last key accepts or drops the whole plan.
 */
#include "UninstallPlan.h"

#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

std::optional<UninstallPlan> UninstallPlan::read(JsonReader &reader)
{
    UninstallPlan plan;
    plan.planId = reader.requiredString("planId");
    plan.removeLocalData = reader.requiredBool("removeLocalData");
    plan.willRemove = reader.requiredList<UninstallItem>("willRemove", &UninstallItem::read);
    plan.retained = reader.requiredList<UninstallItem>("retained", &UninstallItem::read);
    plan.manualTCC = reader.requiredList<UninstallManualTCC>("manualTCC", &UninstallManualTCC::read);
    plan.notice = reader.requiredString("notice");
    if (!reader.ok())
        return std::nullopt;
    return plan;
}

std::optional<UninstallPlan> UninstallPlan::decode(const QByteArray &json, QString *error)
{
    const std::optional<nlohmann::json> object = JsonReader::parseObject(json, error);
    if (!object)
        return std::nullopt;
    JsonReader reader(*object);
    std::optional<UninstallPlan> plan = read(reader);
    // Text that is no object had its reason set by parseObject; this covers an object whose keys
    // did not read.
    if (!plan && error)
        *error = reader.error();
    return plan;
}
