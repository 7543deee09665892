#pragma once

// What a viewer knows of this machine's daemon account: linked to another
// account, not confirmed yet (with the number of the current attempt), the
// app holding an account token while signed out, or the daemon refusing the
// app's control token.
struct LocalAccountFlags {
    bool mismatch = false;
    bool unreachable = false;
    int unreachableAttempt = 0;
    bool corrupt = false;
    bool refused = false;

    bool operator==(const LocalAccountFlags &) const = default;
};
