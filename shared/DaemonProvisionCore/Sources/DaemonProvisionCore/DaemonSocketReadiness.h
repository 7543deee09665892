#pragma once

// Whether a started daemon answers on its control socket yet.
struct DaemonSocketReadiness {
    enum Value { ready, waitAndRecheck, notRunning };

    static Value decide(bool isRunning, bool socketReachable)
    {
        if (!isRunning)
            return notRunning;
        return socketReachable ? ready : waitAndRecheck;
    }
};
