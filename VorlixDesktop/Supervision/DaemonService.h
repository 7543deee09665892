#pragma once

#include <QString>
#include <QStringList>

class DaemonTool;

// How this instance starts, stops and restarts its daemon. An installed app
// whose user said yes to starting at login keeps the daemon as the user's
// service (`vorlix daemon install-service`: its systemd user unit); before
// that yes, like an isolated instance, which never touches the user's
// service manager, it keeps its daemon under the tool's supervisor
// (`vorlix daemon supervise --background`, its pid file under the home
// folder). Each call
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
    // This instance's: the supervisor while no unit of the daemon is there.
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
