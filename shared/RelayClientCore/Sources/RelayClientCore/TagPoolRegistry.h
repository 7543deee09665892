#pragma once

#include "TagRecord.h"

#include <QList>
#include <QMap>

// The task-tag vocabulary: eight records, built once on first use and never
// changed.
namespace TagPoolRegistry {

const QMap<TagKey, TagRecord> &all();
const QList<TagKey> &orderedKeys();
// Every key has a record.
const TagRecord &record(TagKey key);

} // namespace TagPoolRegistry
