/*
 * Reads a task leniently from a JSON object, writes it back, and makes ids for records that come
 * without one. A task's derived id rests only on fields that do not change, so the task keeps its
 * id while its status or result moves on. The same id function serves task events, which pass in
 * their whole object.
 */
#include "RelayTaskItem.h"

#include <nlohmann/json.hpp>

#include <QUuid>

namespace {
// Part of each derived id: another value here would change them all, and ids kept from earlier
// reads would no longer match.
const QUuid kDerivedIdNamespace(QStringLiteral("{6f1d3c52-9a0e-4c1b-8d8e-2b7f5a90c341}"));

// What a task keeps for life: what it was created with and where it sits.
// Its status, result, note, roll-up, pane, images and times change. These
// fields are texts; a nested value stands in by its kind only, so no depth
// of nesting reaches the writer.
nlohmann::json lifelongFields(const nlohmann::json &task)
{
    nlohmann::json kept = nlohmann::json::object();
    // Adding or removing a key changes the derived ids of tasks that have it. A missing key is
    // skipped but a null one is kept, so the two give different ids.
    for (const char *key : {"title", "agentTeam", "createdAt", "parentId", "taskType"}) {
        const auto it = task.find(key);
        if (it == task.end())
            continue;
        if (it->is_structured())
            kept[key] = it->type_name();
        else
            kept[key] = *it;
    }
    return kept;
}
}  // namespace

// A version 5 UUID is a hash of namespace and text, so equal content gives an equal id, written in
// upper case without braces.
QString relayDerivedRecordId(const nlohmann::json &object)
{
    // The JSON object keeps its keys sorted, so their order in the reply does not matter. Invalid
    // UTF-8 is replaced, because the default handling would throw here.
    const std::string text = object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return QUuid::createUuidV5(kDerivedIdNamespace, QByteArray::fromStdString(text))
        .toString(QUuid::WithoutBraces)
        .toUpper();
}

std::optional<RelayTaskItem> readRelayTaskItem(JsonReader &reader)
{
    const nlohmann::json &object = reader.object();
    if (!object.is_object())
        return std::nullopt;
    JsonReader lenient(object, JsonReader::Mode::Lenient);
    RelayTaskItem t;
    auto id = lenient.optionalString("id");
    // Tasks that agree in all the lifelong fields get the same derived id.
    t.id = id ? *id : relayDerivedRecordId(lifelongFields(object));
    t.title = lenient.optionalString("title").value_or(QStringLiteral("(untitled)"));
    t.agentTeam = lenient.optionalString("agentTeam").value_or(QString());
    t.status = relayTaskStatusLenient(lenient.optionalString("status").value_or(QString()));
    t.priority = lenient.optionalString("priority");
    // An absent type stays absent and only a present text goes through the lenient lookup; status
    // differs, as it is looked up even when missing.
    if (auto type = lenient.optionalString("taskType"))
        t.taskType = relayTaskTypeLenient(*type);
    t.result = lenient.optionalString("result");
    t.note = lenient.optionalString("note");
    t.createdAt = lenient.optionalString("createdAt").value_or(QString());
    t.updatedAt = lenient.optionalString("updatedAt").value_or(QString());
    t.parentId = lenient.optionalString("parentId");
    if (auto it = object.find("rollup"); it != object.end() && it->is_object())
        t.rollup = readRelayTaskRollup(*it);
    t.workingPane = lenient.optionalString("workingPane");
    {
        // A separate strict reader keeps a bad image list from touching the other fields: if it
        // fails, images stays absent and the task is still returned.
        JsonReader strict(object);
        auto images = strict.optionalStringList("images");
        if (strict.ok())
            t.images = images;
    }
    return t;
}

nlohmann::json RelayTaskItem::toJson() const
{
    nlohmann::json o = nlohmann::json::object();
    auto put = [&o](const char *key, const QString &value) { o[key] = value.toStdString(); };
    put("id", id);
    put("title", title);
    put("agentTeam", agentTeam);
    put("status", wireValue(status));
    if (priority)
        put("priority", *priority);
    if (taskType)
        put("taskType", wireValue(*taskType));
    if (result)
        put("result", *result);
    if (note)
        put("note", *note);
    put("createdAt", createdAt);
    put("updatedAt", updatedAt);
    if (parentId)
        put("parentId", *parentId);
    if (rollup)
        o["rollup"] = rollup->toJson();
    if (workingPane)
        put("workingPane", *workingPane);
    // An empty list is written as [], which keeps it distinct from absent images.
    if (images) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto &image : *images)
            list.push_back(image.toStdString());
        o["images"] = std::move(list);
    }
    return o;
}
