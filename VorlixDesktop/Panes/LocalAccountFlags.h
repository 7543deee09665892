#pragma once

// What a viewer knows of this machine's daemon account: linked to another
// account, not confirmed yet (with the number of the current attempt), or the
// app holding an account token while signed out.
struct LocalAccountFlags {
    bool mismatch = false;
    bool unreachable = false;
    int unreachableAttempt = 0;
    bool corrupt = false;

    bool operator==(const LocalAccountFlags &) const = default;
};
