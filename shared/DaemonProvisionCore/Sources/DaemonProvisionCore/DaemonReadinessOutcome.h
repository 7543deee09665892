#pragma once

// The overall result of waiting for a started daemon.
enum class DaemonReadinessOutcome { ready, timedOut, notRunning };
