/*
 * Determines whether tmux is usable and which agent tool is installed. probe walks a fixed
 * candidate list and asks the given check about each program name, stopping at the first hit. By
 * default that check is isOnPath, which looks in the known folders before it starts a child
 * process.
 */
#include "MacReadinessProbe.h"

#include "SafePathProbe.h"

#include <QDir>

namespace MacReadinessProbe {

const QList<AgentCandidate> &agentCliCandidates()
{
    // The order is the priority: with both codex and gemini installed, codex is reported. Several
    // program names may stand for one candidate.
    static const QList<AgentCandidate> candidates{
        {QStringLiteral("claude"), {QStringLiteral("claude")}},
        {QStringLiteral("codex"), {QStringLiteral("codex")}},
        {QStringLiteral("cursor"), {QStringLiteral("agent"), QStringLiteral("cursor-agent"), QStringLiteral("cursor")}},
        {QStringLiteral("gemini"), {QStringLiteral("gemini"), QStringLiteral("gemini-cli")}},
        {QStringLiteral("agy"), {QStringLiteral("agy")}},
        {QStringLiteral("codebuddy"), {QStringLiteral("codebuddy")}},
        {QStringLiteral("opencode"), {QStringLiteral("opencode")}},
    };
    return candidates;
}

bool isOnPath(const QString &tool)
{
    const QString home = QDir::homePath();
    // The child process, limited to 2 seconds, runs only if the folder lookup finds nothing.
    return SafePathProbe::existsInCandidateDirs(tool, home) || SafePathProbe::onPathViaWhich(tool, home, 2.0);
}

MacReadiness probe(bool tmuxFallbackAvailable, const std::function<bool(const QString &)> &checkFn)
{
    MacReadiness readiness;
    readiness.tmuxInstalled = tmuxFallbackAvailable || checkFn(QStringLiteral("tmux"));
    for (const AgentCandidate &candidate : agentCliCandidates()) {
        for (const QString &bin : candidate.bins) {
            if (checkFn(bin)) {
                // Reports the candidate's name, not the program that was found: a hit on
                // "cursor-agent" gives "cursor".
                readiness.agentCliFound = candidate.name;
                return readiness;
            }
        }
    }
    return readiness;
}

} // namespace MacReadinessProbe
