#pragma once

#include <QByteArray>
#include <QStringList>

// The team ids of the daemon tool's `crew registry-list` output, in the
// registry's order; none when the output is not a registry.
QStringList crewRegistryIds(const QByteArray &registryListOutput);
