#pragma once

#include "PreferredAgentKind.h"
#include "TagKey.h"

#include <QList>
#include <QString>

// One task tag of the vocabulary: its label, the definition that says where
// its border lies, and the agent kinds it prefers, in order.
struct TagRecord {
    TagKey key = TagKey::Design;
    QString label;
    QString definition;
    QList<PreferredAgentKind> preferredKinds;

    bool operator==(const TagRecord &) const = default;
};
