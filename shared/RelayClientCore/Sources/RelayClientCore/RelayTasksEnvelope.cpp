/*
 * Reads the task feed as a whole: an error recorded for the task list or for a present meta gives
 * nothing.
 */
#include "RelayTasksEnvelope.h"

std::optional<RelayTasksEnvelope> readRelayTasksEnvelope(JsonReader &reader)
{
    auto tasks = reader.requiredList<RelayTaskItem>("tasks", readRelayTaskItem);
    if (!reader.ok())
        return std::nullopt;
    RelayTasksEnvelope e;
    e.tasks = QList<RelayTaskItem>(std::make_move_iterator(tasks.begin()), std::make_move_iterator(tasks.end()));
    if (const nlohmann::json *meta = reader.optionalObject("meta")) {
        JsonReader child = reader.nested(*meta, QStringLiteral("meta"));
        e.meta = readRelayTaskFeedMeta(child);
        // The nested reader holds its own error, so it is handed to the parent for the check
        // below.
        if (!child.ok())
            reader.fail(child.error());
    }
    if (!reader.ok())
        return std::nullopt;
    return e;
}
