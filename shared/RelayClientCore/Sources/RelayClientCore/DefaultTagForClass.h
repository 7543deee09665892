#pragma once

#include "TagKey.h"

#include <QMap>
#include <QString>

#include <optional>

// The tag a task of a given class gets when nothing else decides: an exact
// lookup of the class name ("bugfix" → rca; "Bugfix", " bugfix" → none).
namespace DefaultTagForClass {

const QMap<QString, TagKey> &map();
std::optional<TagKey> tag(const std::optional<QString> &taskClass);

} // namespace DefaultTagForClass
