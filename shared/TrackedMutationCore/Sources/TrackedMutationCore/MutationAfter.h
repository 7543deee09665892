#pragma once

#include "MutationValue.h"

#include <QString>

// The value the latest edit put in place, with its hash.
struct MutationAfter {
    MutationValue value;
    QString hash;

    bool operator==(const MutationAfter &) const = default;
};
