#pragma once

#include "TerminalMirrorClient.h"

#include <DaemonProvisionCore/DaemonReadinessOutcome.h>

#include <QCoroTask>

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class LanguageManager;
class RelayDeviceIDStore;
class RelaySettings;
class TerminalGridMemory;
class RelayUserTokenStore;
class TerminalOpenSelection;
class UserDefaults;

// What a terminal view's coordinator works with, handed in by the
// composition root (tests build their own): the local daemon's socket, the
// relay endpoint and tokens, the daemon readiness wait, the preferences, the
// open-latency selection, the text lookup and the clock.
struct TerminalAttachEnvironment {
    // The local daemon.
    QString controlSocketPath;
    std::optional<QString> controlToken;
    double controlRequestTimeoutSeconds = 10.0;
    int localKeepaliveMs = 10000;

    // The relay: its endpoint (the built-in global relay when null), the
    // account's token store and device id, the daemon's token. Null stores
    // mean the files and keychain of the home.
    RelaySettings *relaySettings = nullptr;
    std::shared_ptr<RelayUserTokenStore> tokenStore;
    std::shared_ptr<RelayDeviceIDStore> deviceIDStore;
    std::function<std::optional<QString>()> readDaemonToken;  // DaemonTokenStore::read when empty
    TerminalMirrorClient::Timing relayTiming;

    // Starts or reloads the local daemon and waits for it; none: no self-heal.
    std::function<QCoro::Task<DaemonReadinessOutcome>()> ensureDaemonRunning;

    UserDefaults *defaults = nullptr;                // the history settings; both off when null
    TerminalOpenSelection *openSelection = nullptr;  // no open-latency sampling when null
    const LanguageManager *language = nullptr;       // the text lookup
    std::function<QDateTime()> now;                  // the wall clock when empty
    // The grids pages measured, shared by the app's views; none: every attach waits for its page.
    std::shared_ptr<TerminalGridMemory> gridMemory;

    // The app's values around the given collaborators: the daemon socket
    // under the home folder and the process's CONTROL_TOKEN.
    static TerminalAttachEnvironment standard(RelaySettings *relaySettings = nullptr, UserDefaults *defaults = nullptr,
                                              const LanguageManager *language = nullptr);
};
