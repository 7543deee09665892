#pragma once

#include <QString>
#include <QStringList>

class DaemonTool;

// How this instance starts, stops and restarts its daemon. An installed app
// keeps the daemon as the user's service (`vorlix daemon install-service`: a
// systemd user unit, or the tool's own supervisor where no user systemd runs);
// an isolated instance never touches the user's service manager and keeps its
// daemon under the tool's supervisor instead (`vorlix daemon supervise
// --background`, its pid file under the instance's home folder). Each call
// runs the tool to its end with its time limit (blocking: call it off the GUI
// thread) and says, when it failed, why in the tool's own words.
class DaemonService {
public:
    enum class Mode { UserService, Supervisor };
    enum class Command { start, stop, restart };

    struct Outcome {
        bool ok = false;
        QString reason;  // why it failed; empty when it worked
    };

    explicit DaemonService(DaemonTool &tool);

    // Supervisor for an isolated instance, else the user's service.
    static Mode modeFor(bool isolated);
    Mode mode() const;
    // The tool's arguments that start the daemon in `mode`.
    static QStringList startArguments(Mode mode);

    Outcome start();
    Outcome stop();
    // Under the supervisor: a start (it stops what runs first). As the user's
    // service: the clean restart through the service manager.
    Outcome restart();
    // One of the three above.
    Outcome perform(Command command);

private:
    Outcome run(const QStringList &arguments);

    DaemonTool &m_tool;
};
