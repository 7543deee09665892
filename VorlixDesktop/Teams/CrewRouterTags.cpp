/*
 * Joins two maps of the router state, pane to task and task to tag, into one from pane to tag.
 * Both are read in full before the join, so one malformed entry rejects the whole file, even if no
 * pane refers to it. A missing section counts as empty.
 */
#include "CrewRouterTags.h"

#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

namespace CrewRouterTags {

std::optional<QMap<QString, TagKey>> fromJson(const QByteArray &text)
{
    const auto object = JsonReader::parseObject(text);
    if (!object)
        return std::nullopt;
    JsonReader reader(*object);
    const nlohmann::json *assignments = reader.optionalObject("assignments");
    const nlohmann::json *taskMeta = reader.optionalObject("taskMeta");
    if (!reader.ok())
        return std::nullopt;

    QMap<QString, std::optional<QString>> taskByPane;
    if (assignments) {
        for (const auto &[pane, assignment] : assignments->items()) {
            if (!assignment.is_object())
                return std::nullopt;
            JsonReader entry(assignment);
            const auto taskId = entry.optionalString("taskId");
            if (!entry.ok())
                return std::nullopt;
            taskByPane.insert(QString::fromStdString(pane), taskId);
        }
    }
    QMap<QString, std::optional<QString>> tagByTask;
    if (taskMeta) {
        for (const auto &[task, meta] : taskMeta->items()) {
            if (!meta.is_object())
                return std::nullopt;
            JsonReader entry(meta);
            const auto tag = entry.optionalString("matchedTag");
            if (!entry.ok())
                return std::nullopt;
            tagByTask.insert(QString::fromStdString(task), tag);
        }
    }

    // With pane "%1" on task "t1" and "t1" carrying a known tag, "%1" gets that tag. A pane
    // without a task id, or whose task has no metadata, no tag or an unknown one, is left out, and
    // the others still count.
    QMap<QString, TagKey> tags;
    for (auto it = taskByPane.cbegin(); it != taskByPane.cend(); ++it) {
        if (!it.value() || !tagByTask.contains(*it.value()))
            continue;
        const std::optional<QString> raw = tagByTask.value(*it.value());
        if (const auto tag = raw ? TagKeys::fromRaw(*raw) : std::nullopt)
            tags.insert(it.key(), *tag);
    }
    return tags;
}

} // namespace CrewRouterTags
