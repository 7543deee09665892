#pragma once

// `vorlix daemon run` (and `daemon start`, what the service manager runs):
// serves the control socket until SIGTERM, SIGINT or SIGHUP.
namespace DaemonRunner {

int run();

} // namespace DaemonRunner
