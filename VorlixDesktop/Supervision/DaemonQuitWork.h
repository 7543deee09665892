/*
 * Carries the verdict on what a quit would interrupt, together with a pane count that the
 * factories leave at 0 for the other kinds, so equality never depends on a leftover number.
 */
#pragma once

#include <optional>

// What quitting (which stops the daemon) would interrupt.
struct DaemonQuitWork {
    enum class Kind { livePanes, noLiveWork, activeConnection, unknown };
    Kind kind = Kind::unknown;
    int count = 0;  // livePanes only

    static DaemonQuitWork livePanes(int count) { return {Kind::livePanes, count}; }
    static DaemonQuitWork noLiveWork() { return {Kind::noLiveWork, 0}; }
    static DaemonQuitWork activeConnection() { return {Kind::activeConnection, 0}; }
    static DaemonQuitWork unknown() { return {Kind::unknown, 0}; }
    bool operator==(const DaemonQuitWork &) const = default;
};
