#pragma once

#include <QString>

#include <optional>

// The daemon's relay token: the "DAEMON_TOKEN=" line of "daemon/.env" in the
// same folder as the account token file.
namespace DaemonTokenStore {
QString envFilePath();
std::optional<QString> read();
}
