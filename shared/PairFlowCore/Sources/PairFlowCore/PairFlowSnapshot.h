/*
 * Holds the readings that one checklist evaluation works from.
 */
#pragma once

#include <optional>

// The inputs of the pairing checklist.
struct PairFlowSnapshot {
    bool pairingClaimed = false;
    bool pairingFailed = false;
    std::optional<bool> automationGranted;
    std::optional<bool> accessibilityGranted;
    bool daemonRunning = false;
    bool hasTmux = false;
    bool hasAgentBinary = false;
    bool hasAgentRunning = false;
    bool isActivelyServing = false;
    // Empty means unknown, which is not the same as false: evaluate then goes by
    // isActivelyServing.
    std::optional<bool> iosConnected;

    bool operator==(const PairFlowSnapshot &) const = default;
};
