/*
 * Turns one snapshot of flags into the panel's texts and tone by testing conditions from top to
 * bottom; the first match returns. Each later test relies on the earlier ones having failed, so
 * moving a row changes what it means.
 */
#include "StatusDecision.h"

StatusDecision StatusDecision::decide(const Flags &f)
{
    if (!f.fresh)
        return {QStringLiteral("checking…"), QStringLiteral("checking…"), Tone::Reconnecting};
    if (f.running && (f.activelyServing || f.agentRunning))
        return {QStringLiteral("status.active"), QStringLiteral("status.detail.active"), Tone::Running};
    // Until the preflight is done the tool flags say nothing yet, so this comes before they are
    // read.
    if (f.running && !f.preflightChecked)
        return {QStringLiteral("status.connected"), QStringLiteral("status.detail.connected"), Tone::Running};
    // A stopped daemon reads as stopped, paired or not: the panel offers Start.
    if (!f.running && f.paired)
        return {QStringLiteral("status.stopped"), QStringLiteral("status.detail.stopped"), Tone::Reconnecting};
    if (!f.running)
        return {QStringLiteral("status.stopped"), QStringLiteral("status.detail.stopped_not_paired"), Tone::Error};
    // The check ended without an answer: say so, and why.
    if (!f.preflightProblem.isEmpty())
        return {QStringLiteral("status.check_failed"), QStringLiteral("status.detail.check_failed"), Tone::Warn,
                f.preflightProblem};
    // From here on the daemon runs, its check ended without a problem, and no agent is running or
    // serving.
    if (!f.hasTmux)
        return {QStringLiteral("status.label.paired_no_tmux"), QStringLiteral("status.detail.no_tmux"), Tone::Warn};
    if (!f.hasAgentBinary)
        return {QStringLiteral("status.label.paired_no_agent"), QStringLiteral("status.detail.no_agent"), Tone::Warn};
    return {QStringLiteral("status.label.paired_start_agent"), QString(), Tone::Warn};
}

bool StatusDecision::isPreflightBlocked(const Flags &f)
{
    return f.running && f.preflightChecked && !f.agentRunning && !f.activelyServing;
}
