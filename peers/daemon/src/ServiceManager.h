#pragma once

#include <QString>

#include <optional>

// Runs the daemon as a service: a detached supervisor process that restarts
// the daemon and keeps its pid in the home folder, which touches nothing
// outside the home folder and starts nothing at login; or, once the user has
// said yes to starting at login and a user systemd answers, a systemd user
// unit, enabled, recorded in the install manifest (id "daemon-service-unit")
// so that the uninstall takes it away. The unit starts only while the tool's
// library is there (ConditionPathExists), so a package removed without the
// uninstall leaves nothing that starts at the next login.
namespace ServiceManager {

struct Status {
    bool running = false;
    std::optional<qint64> pid;
};

// Whether this home's daemon runs, and its pid.
Status status();

// `daemon install-service [--at-login]`: starts (or restarts) the daemon as
// the service it is: its unit once there is one, else the supervisor. With
// `atLogin` the unit is written (and recorded), enabled and started, where a
// user systemd answers. Waits until the daemon answers. Returns the exit
// status; `message` is printed.
int installService(QString *message, bool atLogin = false);

// `daemon remove-service`: the unit disabled, stopped and removed with its
// record (and its link that started it at login); a daemon that ran under it
// carries on under the supervisor. Returns the exit status.
int removeService(QString *message);

// `daemon stop`: stops the daemon and its supervisor and waits until it is gone.
int stop(QString *message);

// `daemon supervise`: the fallback supervisor's own loop.
int supervise();

// `daemon supervise --background`: the daemon under the fallback supervisor,
// without any service unit (what an isolated app instance asks for): stops
// what runs outside a service manager, starts the supervisor detached and
// waits until the daemon answers. Returns the exit status; `message` is printed.
int superviseInBackground(QString *message);

// The daemon executable to register: <home>/bin/vorlix when that is this
// executable, else this executable's own path.
QString daemonBinary();

bool userSystemdAvailable();

} // namespace ServiceManager
