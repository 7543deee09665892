#include "StatusDecision.h"

StatusDecision StatusDecision::decide(const Flags &f)
{
    if (!f.fresh)
        return {QStringLiteral("checking…"), QStringLiteral("checking…"), Tone::reconnecting};
    if (f.running && (f.activelyServing || f.agentRunning))
        return {QStringLiteral("status.active"), QStringLiteral("status.detail.active"), Tone::running};
    if (f.running && !f.preflightChecked)
        return {QStringLiteral("status.connected"), QStringLiteral("status.detail.connected"), Tone::running};
    if (!f.running && f.paired)
        return {QStringLiteral("status.stopped"), QStringLiteral("status.detail.stopped"), Tone::reconnecting};
    if (!f.running)
        return {QStringLiteral("status.not_paired"), QStringLiteral("status.detail.not_paired"), Tone::error};
    if (!f.hasTmux)
        return {QStringLiteral("status.label.paired_no_tmux"), QStringLiteral("status.detail.no_tmux"), Tone::amber};
    if (!f.hasAgentBinary)
        return {QStringLiteral("status.label.paired_no_agent"), QStringLiteral("status.detail.no_agent"), Tone::amber};
    return {QStringLiteral("status.label.paired_start_agent"), QString(), Tone::amber};
}

bool StatusDecision::isPreflightBlocked(const Flags &f)
{
    return f.running && f.preflightChecked && !f.agentRunning && !f.activelyServing;
}

QString StatusDecision::toneName(Tone tone)
{
    switch (tone) {
    case Tone::running:
        return QStringLiteral("running");
    case Tone::amber:
        return QStringLiteral("amber");
    case Tone::error:
        return QStringLiteral("error");
    case Tone::reconnecting:
        break;
    }
    return QStringLiteral("reconnecting");
}
