#pragma once

#include <RelayClientCore/TagKey.h>

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

// The task tags of one team's router state file ("router-<team>.json"): for
// each pane whose assignment names a task whose "matchedTag" is one of the
// vocabulary's exact values, that tag. Read strictly: {"assignments"?: {pane:
// {"taskId"?}}, "taskMeta"?: {task: {"matchedTag"?}}}; a file that does not
// fit gives no tags.
namespace CrewRouterTags {

std::optional<QMap<QString, TagKey>> fromJson(const QByteArray &text);

} // namespace CrewRouterTags
