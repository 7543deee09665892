/*
 * Declares the mutable data that the DesktopIsolation functions share, read and changed while
 * holding its mutex.
 */
#pragma once

#include "DesktopIsolation.h"

#include <mutex>
#include <optional>
#include <vector>

class UserDefaults;

namespace DesktopIsolation {

// Process-wide state behind the one isolation lock (not re-entrant).
struct IsolationState {
    std::mutex mutex;
    // The outer optional says whether a context is forced at all; an inner nullopt forces
    // production.
    std::optional<std::optional<Context>> forced;
    std::optional<QString> cachedKey;
    std::optional<Context> cachedContext;
    UserDefaults *cachedDefaults = nullptr;
    UserDefaults *productionDefaults = nullptr;
    std::vector<UserDefaults *> openedStores;
    QStringList launchctlRefusals;
    LaunchctlSpawner launchctlSpawner;
};

IsolationState &state();

} // namespace DesktopIsolation
