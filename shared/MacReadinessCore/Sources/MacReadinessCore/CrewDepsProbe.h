#pragma once

#include "CrewDeps.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Decides the agent-team dependencies (jq, python3, git) over injected checks.
namespace CrewDepsProbe {

// Paths that only stand in for a developer tool installed elsewhere. Linux
// has no such stand-ins, so every found python3 and git counts.
const QSet<QString> &developerToolsShims();
inline constexpr char crewJqHelperName[] = "crew-jq.sh";

struct Environment {
    std::function<QStringList(const QString &tool)> resolve;
    std::function<std::optional<QString>()> bundledJqPath;
    std::function<bool()> crewScriptsUseBundledJq;
    std::function<std::optional<QString>()> developerDir;
    std::function<bool(const QString &path)> isExecutable;
    // The stand-in paths to treat as shims (developerToolsShims() by default).
    QSet<QString> shims = developerToolsShims();
};

CrewDeps probe(const Environment &environment);
Environment realEnvironment(const QString &vorlixHome);
// The active developer folder; Linux has none to select.
std::optional<QString> activeDeveloperDirectory();
bool developerToolAvailable(const QString &tool, const Environment &environment);

} // namespace CrewDepsProbe
