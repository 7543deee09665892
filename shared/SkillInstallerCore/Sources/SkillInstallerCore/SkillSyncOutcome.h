#pragma once

#include <QString>

#include <cstdint>

// How one run of the daemon tool's "skills sync" ended. Besides the tool's
// own outcomes: a run past its time limit (the tool was ended), and a sync
// refused in an isolated instance (no tool was started).
struct SkillSyncOutcome {
    enum class Kind { DaemonMissing, LaunchFailed, NonZeroExit, Success, TimedOut, Refused };

    Kind kind = Kind::Success;
    QString path;          // DaemonMissing: the path that was tried
    QString description;   // LaunchFailed: why the tool did not start
    int32_t code = 0;      // NonZeroExit: the tool's exit status

    static SkillSyncOutcome daemonMissing(const QString &path) { return {Kind::DaemonMissing, path, {}, 0}; }
    static SkillSyncOutcome launchFailed(const QString &description) { return {Kind::LaunchFailed, {}, description, 0}; }
    static SkillSyncOutcome nonZeroExit(int32_t code) { return {Kind::NonZeroExit, {}, {}, code}; }
    static SkillSyncOutcome success() { return {}; }
    static SkillSyncOutcome timedOut() { return {Kind::TimedOut, {}, {}, 0}; }
    static SkillSyncOutcome refused() { return {Kind::Refused, {}, {}, 0}; }

    bool operator==(const SkillSyncOutcome &) const = default;
};
