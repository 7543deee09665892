#pragma once

#include "MutationAfter.h"
#include "MutationMultiplicity.h"
#include "MutationState.h"

#include <QString>

// One record of the install manifest: one edited value of one file, with the
// state before the system first changed it and the latest value it wrote.
struct MutationRecord {
    QString id;
    QString target;
    QString locator;
    QString kind;
    MutationState before;
    MutationAfter after;
    MutationMultiplicity multiplicity;
    bool owned = false;
    QString installId;
    QString build;
    QString updatedAt;

    bool operator==(const MutationRecord &) const = default;
};
