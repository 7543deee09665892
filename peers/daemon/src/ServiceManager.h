#pragma once

#include <QString>

#include <optional>

// Runs the daemon as a service: a systemd user unit where a user systemd
// answers, otherwise (containers, CI, test hosts) a detached supervisor
// process that restarts the daemon and keeps its pid in the home folder.
namespace ServiceManager {

struct Status {
    bool running = false;
    std::optional<qint64> pid;
};

// Whether this home's daemon runs, and its pid.
Status status();

// `daemon install-service`: writes the unit, then starts (or restarts) the
// daemon and waits until it answers. Returns the exit status; `message` is printed.
int installService(QString *message);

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
