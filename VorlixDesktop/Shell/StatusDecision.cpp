#include "StatusDecision.h"

StatusDecision StatusDecision::decide(const Flags &f)
{
    if (!f.fresh)
        return {QStringLiteral("checking…"), QStringLiteral("checking…"), Tone::Reconnecting};
    if (f.running && (f.activelyServing || f.agentRunning))
        return {QStringLiteral("status.active"), QStringLiteral("status.detail.active"), Tone::Running};
    if (f.running && !f.preflightChecked)
        return {QStringLiteral("status.connected"), QStringLiteral("status.detail.connected"), Tone::Running};
    if (!f.running && f.paired)
        return {QStringLiteral("status.stopped"), QStringLiteral("status.detail.stopped"), Tone::Reconnecting};
    if (!f.running)
        return {QStringLiteral("status.not_paired"), QStringLiteral("status.detail.not_paired"), Tone::Error};
    if (!f.hasTmux)
        return {QStringLiteral("status.label.paired_no_tmux"), QStringLiteral("status.detail.no_tmux"), Tone::Amber};
    if (!f.hasAgentBinary)
        return {QStringLiteral("status.label.paired_no_agent"), QStringLiteral("status.detail.no_agent"), Tone::Amber};
    return {QStringLiteral("status.label.paired_start_agent"), QString(), Tone::Amber};
}

bool StatusDecision::isPreflightBlocked(const Flags &f)
{
    return f.running && f.preflightChecked && !f.agentRunning && !f.activelyServing;
}
