#pragma once

#include <QString>

#include <optional>

// How a port became known: the user pinned it or the daemon found it.
enum class PortOrigin { Pinned, Discovered };

QString wireValue(PortOrigin origin);
std::optional<PortOrigin> portOriginFromWire(const QString &text);
