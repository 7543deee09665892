#pragma once

#include <QString>

// What the status panel says about the daemon: the label, the line under it
// and the colour of the status dot, decided from the status poller's flags.
struct StatusDecision {
    enum class Tone { reconnecting, running, amber, error };

    struct Flags {
        bool fresh = false;
        bool running = false;
        bool activelyServing = false;
        bool agentRunning = false;
        bool preflightChecked = false;
        bool paired = false;
        bool hasTmux = false;
        bool hasAgentBinary = false;
    };

    QString labelKey;
    QString detailKey;  // empty: no detail line
    Tone tone = Tone::reconnecting;

    bool operator==(const StatusDecision &) const = default;

    // The first row of the status table whose condition holds.
    static StatusDecision decide(const Flags &flags);
    // Running with the preflight finished, but nothing running or serving:
    // the panel offers the missing tool. Freshness is not looked at.
    static bool isPreflightBlocked(const Flags &flags);
    static QString toneName(Tone tone);
};
