#include "TerminalAttachEnvironment.h"

#include <ControlPlaneCore/ControlPlaneClient.h>

TerminalAttachEnvironment TerminalAttachEnvironment::standard()
{
    TerminalAttachEnvironment environment;
    environment.controlSocketPath = ControlPlaneClient::defaultSocketPath();
    environment.controlToken = ControlPlaneClient::environmentToken();
    return environment;
}
