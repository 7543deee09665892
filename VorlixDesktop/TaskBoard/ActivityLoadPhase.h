#pragma once

#include <QString>

// Where the Activity page's load stands: nothing asked yet, the tool
// running, no tool installed, a tool without the activity command, a
// summary read, or a failure with its text for the user.
struct ActivityLoadPhase {
    enum class Kind { Idle, Loading, DaemonNotInstalled, CommandUnavailable, Loaded, Error };
    Kind kind = Kind::Idle;
    QString message;  // Error

    static ActivityLoadPhase of(Kind kind) { return {kind, {}}; }
    static ActivityLoadPhase error(const QString &message) { return {Kind::Error, message}; }

    bool operator==(const ActivityLoadPhase &) const = default;
};
