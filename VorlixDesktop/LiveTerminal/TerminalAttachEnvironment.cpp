/*
 * Builds an environment from borrowed pointers, the default socket path and the process's token.
 * The other fields keep their defaults, so daemon self-heal stays off until the caller sets
 * ensureDaemonRunning.
 */
#include "TerminalAttachEnvironment.h"

#include <ControlPlaneCore/ControlPlaneClient.h>

TerminalAttachEnvironment TerminalAttachEnvironment::standard(RelaySettings *relaySettings, UserDefaults *defaults,
                                                              const LanguageManager *language)
{
    TerminalAttachEnvironment environment;
    environment.relaySettings = relaySettings;
    environment.defaults = defaults;
    environment.language = language;
    environment.controlSocketPath = ControlPlaneClient::defaultSocketPath();
    environment.controlToken = ControlPlaneClient::environmentToken();
    return environment;
}
