#pragma once

#include <RelayClientCore/RelayTaskRollup.h>
#include <RelayClientCore/RelayTaskStatus.h>
#include <RelayClientCore/RelayTaskType.h>
#include <WireCore/JsonReader.h>

#include <QString>
#include <QStringList>

#include <optional>

// One task of the agent teams' board. Every field falls back on its own, so a
// task given as a JSON object always reads.
struct RelayTaskItem {
    QString id;
    QString title = QStringLiteral("(untitled)");
    QString agentTeam;
    RelayTaskStatus status = RelayTaskStatus::New;
    std::optional<QString> priority;
    std::optional<RelayTaskType> taskType;
    std::optional<QString> result;
    std::optional<QString> note;
    QString createdAt;
    QString updatedAt;
    std::optional<QString> parentId;
    std::optional<RelayTaskRollup> rollup;
    std::optional<QString> workingPane;
    std::optional<QStringList> images;

    bool isHighPriority() const { return priority && *priority == QLatin1String("high"); }
    bool isTopLevel() const { return !parentId.has_value(); }
    bool isDemand() const { return taskType ? *taskType == RelayTaskType::Demand : isTopLevel(); }
    bool hasChildren() const { return rollup.has_value(); }
    RelayTaskStatus effectiveStatus() const { return rollup ? rollup->status : status; }

    bool operator==(const RelayTaskItem &) const = default;

    // The wire keys; absent optional fields are left out.
    nlohmann::json toJson() const;
};

// Always gives a task for a JSON object (nothing for anything else). A task
// without a readable "id" gets one derived from what it keeps for life (title,
// team, creation time, parent, type), so it keeps the same id from one read
// to the next while its status and the rest change. Tasks alike in all of
// those share the id.
std::optional<RelayTaskItem> readRelayTaskItem(JsonReader &reader);

// The id given to a record that carries none: an upper-case UUID text derived
// from the record's JSON, the same on every read of the same record.
QString relayDerivedRecordId(const nlohmann::json &object);
