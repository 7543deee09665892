#pragma once

#include "MutationValue.h"

// A value's state before an edit: whether it (or its file) was there, and
// what it was (null when it was not).
struct MutationState {
    bool exists = false;
    MutationValue value;

    bool operator==(const MutationState &) const = default;
};
