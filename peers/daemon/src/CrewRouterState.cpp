/*
 * Keeps the work queue of one agent team as a plain value that is loaded, changed and saved whole.
 * A caller reads the state, calls route or complete on it and then writes it back, since those two
 * change memory alone. A task goes from queued to assigned to done, and its id moves between the
 * queue, the assignments and the completed list to match. There is no lock here: CrewWorkshop
 * holds its mutex from read to write, so that two requests cannot overwrite each other's change.
 */
#include "CrewRouterState.h"

#include "DaemonPaths.h"

#include <Platform/AtomicFileWriter.h>
#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

#include <QFile>
#include <QRegularExpression>

using nlohmann::json;

// An id such as "shop-api-3f0c" gives "router-shop-api-3f0c.json". CrewWorkshop::disband deletes
// the file by this same path.
QString CrewRouterState::path(const QString &crewId)
{
    return DaemonPaths::crewFolder() + QStringLiteral("/router-") + crewId + QStringLiteral(".json");
}

CrewRouterState CrewRouterState::read(const QString &crewId)
{
    CrewRouterState state;
    QFile file(path(crewId));
    if (!file.open(QIODevice::ReadOnly))
        return state;
    const auto object = JsonReader::parseObject(file.read(8 * 1024 * 1024));
    if (!object)
        return state;
    const json &o = *object;
    if (o.contains("assignments") && o["assignments"].is_object()) {
        for (const auto &[pane, assignment] : o["assignments"].items()) {
            // get<std::string>() throws on another JSON type, so the type is checked first and a
            // malformed entry is skipped alone.
            if (assignment.is_object() && assignment.contains("taskId") && assignment["taskId"].is_string())
                state.assignments.insert(QString::fromStdString(pane),
                                         QString::fromStdString(assignment["taskId"].get<std::string>()));
        }
    }
    if (o.contains("taskMeta") && o["taskMeta"].is_object()) {
        for (const auto &[id, meta] : o["taskMeta"].items()) {
            if (!meta.is_object())
                continue;
            JsonReader r(meta, JsonReader::Mode::Lenient);
            Task task;
            task.brief = r.optionalString("brief").value_or(QString());
            // Stays unset when the key is absent; write keeps that by leaving the key out again.
            task.matchedTag = r.optionalString("matchedTag");
            task.state = r.optionalString("state").value_or(QString());
            state.tasks.insert(QString::fromStdString(id), task);
        }
    }
    JsonReader r(o, JsonReader::Mode::Lenient);
    state.queue = r.optionalStringList("queue").value_or(QStringList());
    state.completed = r.optionalStringList("completed").value_or(QStringList());
    return state;
}

bool CrewRouterState::write(const QString &crewId, QString *error) const
{
    // Starts as an object because a default json would be saved as null when no pane has a task.
    json assignmentsJson = json::object();
    for (auto it = assignments.cbegin(); it != assignments.cend(); ++it)
        assignmentsJson[it.key().toStdString()] = {{"taskId", it.value().toStdString()}};
    json meta = json::object();
    for (auto it = tasks.cbegin(); it != tasks.cend(); ++it) {
        json entry{{"brief", it->brief.toStdString()}, {"state", it->state.toStdString()}};
        if (it->matchedTag)
            entry["matchedTag"] = it->matchedTag->toStdString();
        meta[it.key().toStdString()] = entry;
    }
    json queueJson = json::array();
    for (const QString &id : queue)
        queueJson.push_back(id.toStdString());
    json completedJson = json::array();
    for (const QString &id : completed)
        completedJson.push_back(id.toStdString());
    const json out{{"assignments", assignmentsJson}, {"taskMeta", meta}, {"queue", queueJson}, {"completed", completedJson}};
    // The error pointer may be null here, while route and complete need a valid one.
    const auto written = AtomicFileWriter::write(path(crewId), QByteArray::fromStdString(out.dump(2)) + '\n', 0600, 0700);
    if (!written && error)
        *error = written.errorText;
    return bool(written);
}

std::optional<QString> CrewRouterState::tagFor(const QString &taskId, const QString &brief)
{
    static const QStringList vocabulary{QStringLiteral("design"), QStringLiteral("codegen"), QStringLiteral("rca"),
                                        QStringLiteral("sweep"),  QStringLiteral("merge"),   QStringLiteral("release"),
                                        QStringLiteral("deploy"), QStringLiteral("verify")};
    // The space keeps the end of the id and the start of the brief from running into one word.
    const QString words = (taskId + QLatin1Char(' ') + brief).toLower();
    for (const QString &tag : vocabulary) {
        // Whole words count: "deploy-site" matches "deploy", but "predeploy" does not. "Verify the
        // release" gives "release", which stands before "verify" in the list.
        const QRegularExpression word(QStringLiteral("\\b") + tag + QStringLiteral("\\b"));
        if (word.match(words).hasMatch())
            return tag;
    }
    return std::nullopt;
}

std::optional<QString> CrewRouterState::route(const QString &taskId, const QString &brief, const QStringList &workers,
                                              QString *error)
{
    // A finished task may be routed again under its old id; one still queued or assigned may not,
    // so an id is never in flight twice by this path.
    if (tasks.contains(taskId) && tasks.value(taskId).state != QLatin1String("done")) {
        *error = QStringLiteral("task %1 is already routed").arg(taskId);
        return std::nullopt;
    }
    // A task that runs again is no longer finished, and complete will append its id anew.
    completed.removeAll(taskId);
    Task task;
    task.brief = brief;
    task.matchedTag = tagFor(taskId, brief);
    // The order of the list decides: with %1 busy and %2 and %3 free, the task goes to %2.
    for (const QString &pane : workers) {
        if (!assignments.contains(pane)) {
            assignments.insert(pane, taskId);
            task.state = QStringLiteral("assigned");
            tasks.insert(taskId, task);
            // The two-argument arg fills both places in one pass. Pane ids such as "%2" look like
            // place markers, and chained calls could replace them.
            return QStringLiteral("Routed %1 to %2.").arg(taskId, pane);
        }
    }
    task.state = QStringLiteral("queued");
    tasks.insert(taskId, task);
    queue.append(taskId);
    return QStringLiteral("Queued %1: every worker is busy (%2 waiting).").arg(taskId).arg(queue.size());
}

std::optional<QString> CrewRouterState::complete(const QString &paneId, QString *error)
{
    const auto it = assignments.find(paneId);
    if (it == assignments.end()) {
        *error = QStringLiteral("no task in flight on %1").arg(paneId);
        return std::nullopt;
    }
    // Copied before the erase, which invalidates the iterator.
    const QString done = it.value();
    assignments.erase(it);
    // The [] operator creates a record when the file had an assignment without one.
    tasks[done].state = QStringLiteral("done");
    completed.append(done);
    if (queue.isEmpty())
        return QStringLiteral("Completed %1 on %2.").arg(done, paneId);
    // First in, first out: if %2 finishes t2 while the queue is [t4, t5], it gets t4 and [t5]
    // remains.
    const QString next = queue.takeFirst();
    assignments.insert(paneId, next);
    tasks[next].state = QStringLiteral("assigned");
    return QStringLiteral("Completed %1 on %2; next: %3.").arg(done, paneId, next);
}

QString CrewRouterState::taskLabel(const QString &paneId) const
{
    // Gives "t4: fix login", or just "t4" when the brief is blank. value() yields a default for a
    // missing key and, unlike [], adds nothing.
    const QString id = assignments.value(paneId);
    if (id.isEmpty())
        return {};
    const QString brief = tasks.value(id).brief.trimmed();
    return brief.isEmpty() ? id : id + QStringLiteral(": ") + brief;
}
