#pragma once

#include "MacReadiness.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Decides machine readiness over an injected tool check.
namespace MacReadinessProbe {

struct AgentCandidate {
    QString name;
    QStringList bins;
};
const QList<AgentCandidate> &agentCliCandidates();

// The user's home directory (not the Vorlix home) through SafePathProbe.
bool isOnPath(const QString &tool);
MacReadiness probe(bool tmuxFallbackAvailable, const std::function<bool(const QString &)> &checkFn = isOnPath);

} // namespace MacReadinessProbe
