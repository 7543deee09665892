/*
 * Decodes the tool's JSON reply to an execution, all or nothing: the plan is read through a nested
 * reader, the other fields directly, and one check at the end decides.
 */
#include "UninstallExecution.h"

#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

std::optional<UninstallExecution> UninstallExecution::decode(const QByteArray &json, QString *error)
{
    const std::optional<nlohmann::json> object = JsonReader::parseObject(json, error);
    if (!object)
        return std::nullopt;
    JsonReader reader(*object);
    UninstallExecution execution;
    if (const nlohmann::json *plan = reader.requiredObject("plan")) {
        JsonReader nested = reader.nested(*plan, QStringLiteral("plan"));
        // The nested reader keeps its own error, so it is passed to the outer one; otherwise the
        // final ok() check would miss a bad plan.
        if (std::optional<UninstallPlan> read = UninstallPlan::read(nested))
            execution.plan = *read;
        else
            reader.fail(nested.error());
    }
    execution.fullyClean = reader.requiredBool("fullyClean");
    execution.completion = reader.requiredString("completion");
    if (!reader.ok()) {
        if (error)
            *error = reader.error();
        return std::nullopt;
    }
    return execution;
}
