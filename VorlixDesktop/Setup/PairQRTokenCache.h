#pragma once

#include "QRTokenSnapshot.h"

#include <optional>

// The current pairing code for the life of the process (never written to
// disk), so the page shows the same code again while it is valid and
// unclaimed. GUI thread only.
class PairQRTokenCache {
public:
    std::optional<QRTokenSnapshot> current;

    // The snapshot, if any, marked claimed; nothing else changes.
    void markConsumed()
    {
        if (current)
            current->consumed = true;
    }
};
