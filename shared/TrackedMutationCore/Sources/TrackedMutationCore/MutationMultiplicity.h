#pragma once

// How many occurrences of a value there were before and after an edit.
struct MutationMultiplicity {
    int before = 0;
    int after = 1;

    bool operator==(const MutationMultiplicity &) const = default;
};
