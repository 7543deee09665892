#pragma once

#include "MutationMultiplicity.h"
#include "MutationState.h"
#include "MutationValue.h"

#include <QString>

// One edit as its caller reports it: a stable id ("claude-permissions-default-mode"),
// where in the file the value lies ("$file", "$.permissions.defaultMode"),
// "insert" or "replace", the state before, the value after, and whether the
// edit introduced the value (owned). Merged into the manifest, never stored as such.
struct MutationObservation {
    QString id;
    QString locator;
    QString kind;
    MutationState before;
    MutationValue afterValue;
    MutationMultiplicity multiplicity;
    bool owned = true;
    // False for a whole file's text, which may hold a secret: the manifest
    // then keeps only its hash (the value is null), enough to tell whether
    // the file is still as written.
    bool keepsValue = true;

    bool operator==(const MutationObservation &) const = default;
};
